// Opened from a folder (file://), a page may not fetch another: the search
// lists its results without the snippets it would read from each page,
// rather than failing a request per result.
if (window.location.protocol === "file:" && typeof DOCUMENTATION_OPTIONS === "object") {
  DOCUMENTATION_OPTIONS.SHOW_SEARCH_SUMMARY = false;
}
