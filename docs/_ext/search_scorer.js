// The search's scores (conf.py's html_search_scorer; Sphinx's defaults, and
// the site's own rules). A query that is a subject, a plain word such
// as "exception", "receive" or "timestamp", lists the guides that speak of
// it first: without the rule, every API page whose text holds the word, and
// every member named by it, comes before them. A query that names an object
// (with an underscore or a dot, as every name of the modules has) keeps
// Sphinx's order, which lists that object first.
//
// A word that names a topic (a purpose table's `>>` line: "cyclic",
// "receive", "fd") finds the topic's page and its main functions through
// the index entries that _ext/qx_search.py gives them (a result of an API
// page with no description, scored by how much of the word the query
// is): the page comes first (100 for the whole word), a guide whose
// heading holds the word next (15 + 15), then the functions (29), each
// relabelled as the object search labels it, so that the object search's
// own result for it is the same and listed once; then the guides that
// merely mention the word (5 + 15) and all else.
//
// A guide whose own title the query names comes before a section of
// another page that bears the same title: "python-can" lists the guide on
// python-can first, then the benchmark's section of that name.
var Scorer = {
  score: (result) => {
    const [docname, title, anchor, descr, score, filename] = result;
    const query = new URLSearchParams(window.location.search).get("q") || "";
    if (descr === null && /^api\//.test(docname) && score >= 50 && /^#\w+\.\w+$/.test(anchor)) {
      result[1] = anchor.slice(1);
      result[3] = "Python function, in " + title;
      return 29;
    }
    const guide = !descr && !/^(api|examples)\//.test(docname) && !/^(genindex|py-modindex|search)$/.test(docname);
    // a title's hit scores 50 and more, a word's of the text far less
    const ownTitle = guide && score >= 50 && !title.includes(" > ");
    return guide && !/[_.]/.test(query) ? score + 15 + (ownTitle ? 1 : 0) : score;
  },
  objNameMatch: 11,
  objPartialMatch: 6,
  objPrio: {0: 15, 1: 5, 2: -5},
  objPrioDefault: 0,
  title: 15,
  partialTitle: 7,
  term: 5,
  partialTerm: 2,
};
