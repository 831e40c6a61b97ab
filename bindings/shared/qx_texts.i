/*
 * Texts in and out. (Text results, StringResult, are SWIG's own char *
 * rule; see qx_rules.i.) Uses the extents of qx_records.i.
 */

/* -------------------------------------------------------------------------
 * StringIn (a `char const *` argument)
 *
 *   - a str passes its UTF-8 encoding (strict), with its terminating zero
 *     byte; a str holding a zero character passes whole, and the native
 *     side reads the text up to that zero. The bytes are the interpreter's
 *     own UTF-8 form of the str, which it keeps with the str (made once, on
 *     the str's first use as UTF-8): the call's argument tuple holds the
 *     str until the binding returns, so they live for the call, and the
 *     binding allocates nothing that it would have to free. A str that
 *     UTF-8 cannot encode (a lone surrogate) raises TypeError with the
 *     argument's message; a failed allocation of the UTF-8 form raises
 *     MemoryError;
 *   - a char pointer object (a char_p, a view of char storage) passes the
 *     text where it lies, held as every pointer argument is (qx_runtime.i,
 *     "Holds"), so it stays alive until the call returns. The native side
 *     reads it up to its zero byte: storage known to hold none is refused
 *     before the call, with ValueError "no zero byte in the storage given
 *     for the call in method '<binding>', argument <n> of type '<T>'";
 *     storage of unknown extent passes. The storage is looked at once every
 *     argument is converted (the `terminated` rule, QX_TERMINATED of
 *     qx_records.i), since a later argument's conversion runs Python code
 *     (a "this" property, a sequence's items) that may write over the zero
 *     byte; a char pointer object holding a null address (a deleted char_p,
 *     a view of freed storage) raises ValueError "invalid null reference in
 *     method '<binding>', argument <n> of type '<T>'", as every pointer
 *     argument does;
 *   - None passes a null pointer;
 *   - anything else (bytes among them) raises TypeError with the
 *     argument's message.
 * ------------------------------------------------------------------------- */
%typemap(in, noblock=1, fragment="SWIG_pchar_descriptor") char const *, char const *const (void *qx_argp = 0, int res = 0, QX_HELD_ORIGIN qx_from = QX_NO_ORIGIN) {
  if (PyUnicode_Check($input)) {
    Py_ssize_t qx_size;
    qx_argp = (void *)PyUnicode_AsUTF8AndSize($input, &qx_size);
    if (!qx_argp) {
      if (PyErr_ExceptionMatches(PyExc_MemoryError)) SWIG_fail;
      PyErr_Clear();
      res = SWIG_TypeError;
    }
  } else {
    res = qx_convert($input, &qx_argp, SWIG_pchar_descriptor(), 0, 0, &qx_from);
  }
  if (!SWIG_IsOK(res)) {
    %argument_fail(res, "$type", $symname, $argnum);
  }
  if (!qx_argp && $input != Py_None) {
    SWIG_exception_fail(SWIG_ValueError, "invalid null reference in method '" "$symname" "', argument " "$argnum" " of type '" "$type" "'");
  }
  $1 = ($1_ltype)qx_argp;
}
/* A str's extent is unknown (qx_from keeps QX_NO_ORIGIN's): it passes. */
QX_TERMINATED(char const *)
QX_TERMINATED(char const *const)

/* -------------------------------------------------------------------------
 * text_out(N): QX_TEXT_OUT(TEXT, N),
 * text_out_size_first(N): QX_TEXT_OUT_SIZE_FIRST(SIZE, TEXT, N),
 * text_out_size_last(N): QX_TEXT_OUT_SIZE_LAST(TEXT, SIZE, N)
 *
 * A text output is no Python argument: the binding passes a zeroed buffer of
 * SIZE bytes (256 in _qx_api, 512 in _qx_api_common) and, where declared, a
 * size cell holding SIZE. After a successful call the text up to the first
 * zero byte, or the whole buffer if it holds none, is appended to the result
 * as a str (UTF-8, "surrogateescape").
 * ------------------------------------------------------------------------- */

/* Buffer alone: (char *const text). */
%define QX_TEXT_OUT(TEXT, SIZE)
%typemap(in, numinputs=0, noblock=1) TEXT (char qx_text[SIZE]) {
  memset(qx_text, 0, sizeof(qx_text));
  $1 = qx_text;
}
%typemap(argout, noblock=1) TEXT {
  $result = qx_append_output($result, qx_text_from_buffer($1, SIZE));
  if (!$result) SWIG_fail;
}
%enddef

/* Size cell, then buffer: (u32_t *const textSize, char *const text). */
%define QX_TEXT_OUT_SIZE_FIRST(SIZEARG, TEXT, SIZE)
%typemap(in, numinputs=0, noblock=1) (SIZEARG, TEXT) (u32_t qx_size = SIZE, char qx_text[SIZE]) {
  memset(qx_text, 0, sizeof(qx_text));
  $1 = &qx_size;
  $2 = qx_text;
}
%typemap(argout, noblock=1) (SIZEARG, TEXT) {
  $result = qx_append_output($result, qx_text_from_buffer($2, SIZE));
  if (!$result) SWIG_fail;
}
%enddef

/* Buffer, then size cell: (char *const text, u32_t *const textSize). */
%define QX_TEXT_OUT_SIZE_LAST(TEXT, SIZEARG, SIZE)
%typemap(in, numinputs=0, noblock=1) (TEXT, SIZEARG) (u32_t qx_size = SIZE, char qx_text[SIZE]) {
  memset(qx_text, 0, sizeof(qx_text));
  $1 = qx_text;
  $2 = &qx_size;
}
%typemap(argout, noblock=1) (TEXT, SIZEARG) {
  $result = qx_append_output($result, qx_text_from_buffer($1, SIZE));
  if (!$result) SWIG_fail;
}
%enddef
