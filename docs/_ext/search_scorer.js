// The search's scores (conf.py's html_search_scorer; Sphinx's defaults, and
// one rule of the site's own). A query that is a subject, a plain word such
// as "exception", "receive" or "timestamp", lists the guides that speak of
// it first: without the rule, every API page whose text holds the word, and
// every member named by it, comes before them. A query that names an object
// (with an underscore or a dot, as every name of the modules has) keeps
// Sphinx's order, which lists that object first.
var Scorer = {
  score: (result) => {
    const [docname, title, anchor, descr, score, filename] = result;
    const query = new URLSearchParams(window.location.search).get("q") || "";
    const guide = !descr && !/^(api|examples)\//.test(docname) && !/^(genindex|py-modindex|search)$/.test(docname);
    return guide && !/[_.]/.test(query) ? score + 15 : score;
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
