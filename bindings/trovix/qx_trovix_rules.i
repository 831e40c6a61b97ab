/*
 * Conversion rules of _qx_api_trovix alone (beside the shared ones of
 * bindings/shared). Those that lines of api/trovix/params.txt apply are
 * declared to the rule generator in kinds.txt beside this file.
 */

/* -------------------------------------------------------------------------
 * QX_CHAR_ARRAY_MEMBER (a `char [N]` member holding a zero-terminated text)
 *
 * Setter, value:
 *   - a str (only a str; bytes are refused like any other value): its UTF-8
 *     bytes (strict) and a terminating zero must fit in N bytes, so at most
 *     N - 1 bytes are accepted;
 *   - a char pointer object (a char_p, ...): the text it points to, its zero
 *     byte included, must fit in N bytes and lie inside the storage the
 *     object is known to reach;
 *   - None: the member is cleared (all N bytes zero).
 * The text is copied into the binding's own N-byte field, the rest of which
 * is zero, and then all N bytes into the member. Anything else, a longer
 * text or a str that cannot be encoded raises TypeError with the argument's
 * message ("in method '<setter>', argument 2 of type 'char [N]'") and the
 * member keeps its old content; so does a char pointer object holding a
 * null address (a deleted char_p, a view of freed storage), with ValueError
 * "invalid null reference in method '<setter>', argument 2 of type
 * 'char [N]'", as every pointer argument refuses one; an exception that the
 * object's "this" raises propagates as it stands, and so does MemoryError.
 * A None record stores nothing. The value is the setter's last argument:
 * nothing runs between reading the text and storing it.
 * Getter: a str decoded as UTF-8 with "surrogateescape" from the bytes up to
 * the first zero byte, or from all N bytes when the member holds none.
 * ------------------------------------------------------------------------- */
%fragment("qx_char_array", "header") %{
/* Fills `field` (size bytes, zeroed first) from a str, a char pointer object
 * or None: 1, or 0 when the value is refused, or QX_CHAR_ARRAY_NULL when it
 * is a pointer object holding a null address (no exception set for either),
 * or -1 when the object's "this" raised or the str's UTF-8 form could not
 * be made (the exception set: its own, or MemoryError). */
#define QX_CHAR_ARRAY_NULL 2
SWIGINTERN int qx_char_array_from(PyObject *obj, char *field, size_t size, swig_type_info *char_type) {
  memset(field, 0, size);
  if (obj == Py_None) return 1;
  if (PyUnicode_Check(obj)) {
    Py_ssize_t n = 0;
    const char *text = PyUnicode_AsUTF8AndSize(obj, &n);
    if (!text) {
      if (PyErr_ExceptionMatches(PyExc_MemoryError)) return -1;
      PyErr_Clear();
      return 0;
    }
    if ((size_t)n >= size) return 0;
    memcpy(field, text, (size_t)n);
    return 1;
  } else {
    void *p = NULL;
    size_t n, room;
    qx_origin held = QX_NO_ORIGIN;
    int res = qx_convert(obj, &p, char_type, 0, 0, &held);
    if (SWIG_IsOK(res) && !p) {
      qx_release(&held);
      return QX_CHAR_ARRAY_NULL;
    }
    /* The text is read up to its zero byte, but never past the storage the
     * object is known to reach: storage without a zero byte is refused. */
    room = held.extent < size ? held.extent : size;
    n = SWIG_IsOK(res) ? strnlen((const char *)p, room) : room;
    if (n < room) memcpy(field, p, n);
    qx_release(&held);
    return res == QX_ERROR_RAISED ? -1 : n < room;
  }
}
%}

%define QX_CHAR_ARRAY_MEMBER(SIZE)
%typemap(in, noblock=1, fragment="qx_char_array") char [SIZE] (char qx_field[SIZE], int qx_taken = 0) {
  qx_taken = qx_char_array_from($input, qx_field, SIZE, $descriptor(char *));
  if (qx_taken < 0) SWIG_fail;
  if (qx_taken == QX_CHAR_ARRAY_NULL) {
    SWIG_exception_fail(SWIG_ValueError, "invalid null reference in method '" "$symname" "', argument " "$argnum" " of type '" "$type" "'");
  }
  if (!qx_taken) {
    %argument_fail(SWIG_TypeError, "$type", $symname, $argnum);
  }
  $1 = qx_field;
}
%typemap(memberin, noblock=1) char [SIZE] {
  if (arg1) memcpy($1, $input, SIZE);
}
%typemap(out, noblock=1) char [SIZE] {
  $result = qx_text_from_buffer($1, SIZE);
  if (!$result) SWIG_fail;
}
%enddef

/* -------------------------------------------------------------------------
 * QX_IN_OUT_SCALAR (a `T *` argument that the native function reads and writes)
 *
 *   QX_IN_OUT_SCALAR(u16_t, u16_t *const dataSize)
 *
 * The Python argument stands in the native argument's place:
 *   - a pointer object of type `T *` (or one the type table accepts for it,
 *     such as a typedef of T): its address is passed, and the native side
 *     reads and writes the caller's cell; None passes a null pointer; one
 *     known to reach less than one T is refused ("too few bytes given for
 *     the call in method '<binding>', argument <n> of type '<declared
 *     type>'");
 *   - else an int by QX_UNSIGNED_SCALAR (TypeError, OverflowError, with the
 *     argument's native position and the type T in the message); its value,
 *     truncated to T, is put in a cell of the binding whose address is
 *     passed. Where the cell is a count checked as given (the room a read
 *     may write, QX_CHECKED_COUNT), an int that this conversion takes but
 *     that T cannot hold raises the "count too large for its type ..."
 *     ValueError of qx_scalars.i instead of being cut.
 *     An object whose "this" raises keeps its own exception.
 * After a successful call the argument is appended to the result: for an
 * int, the cell's value as a non-negative int; for a pointer object, a new
 * pointer object of type `T *` to the caller's cell, owning nothing (a view
 * that reaches what the caller's object reaches and keeps the object
 * that made that storage alive); for None, None.
 * ------------------------------------------------------------------------- */
%define QX_IN_OUT_SCALAR(TYPE, PARAM)
%typemap(in, noblock=1, fragment="qx_extent") PARAM (TYPE qx_cell = 0, void *qx_argp = 0, int qx_given = 0, unsigned long long qx_val = 0, int qx_res = 0, QX_HELD_ORIGIN qx_from = QX_NO_ORIGIN) {
  qx_res = qx_convert($input, &qx_argp, $descriptor(TYPE *), 0, 0, &qx_from);
  if (qx_res == QX_ERROR_RAISED) SWIG_fail;
  if (SWIG_IsOK(qx_res)) {
    qx_given = 1;
    if (!qx_argp && $input != Py_None) {
      SWIG_exception_fail(SWIG_ValueError, "invalid null reference in method '" "$symname" "', argument " "$argnum" " of type '" #TYPE " *'");
    }
    if (qx_argp && qx_short_of(qx_from.extent, 0, sizeof(TYPE), 1)) {
      %qx_too_few_bytes("$argnum", "$type");
    }
    $1 = ($1_ltype)qx_argp;
  } else {
    qx_res = qx_as_u32($input, &qx_val);
    if (!SWIG_IsOK(qx_res)) {
      %argument_fail(qx_res, #TYPE, $symname, $argnum);
    }
    %qx_checked_count(qx_val, TYPE, "$argnum", #TYPE)
    qx_cell = (TYPE)qx_val;
    $1 = &qx_cell;
  }
}
%typemap(argout, noblock=1) PARAM {
  if (!qx_given$argnum) {
    $result = qx_append_output($result, PyLong_FromUnsignedLongLong((unsigned long long)qx_cell$argnum));
  } else if ($1) {
    qx_source qx_src = {qx_from$argnum.keeper, (const char *)$1, sizeof(TYPE), qx_from$argnum.extent};
    $result = qx_append_output($result, qx_new_view((void *)$1, $descriptor(TYPE *), QX_EXTENT_OF_SOURCE, &qx_src));
  } else {
    $result = qx_append_output($result, SWIG_Py_Void());
  }
  if (!$result) SWIG_fail;
}
%enddef

/* -------------------------------------------------------------------------
 * count_out_beside_records: QX_COUNT_OUT_BESIDE_RECORDS(R, CELL, RECORDS)
 *
 *   QX_COUNT_OUT_BESIDE_RECORDS(R, u32_t *const count, R *const records)
 *
 * A native (count cell, record storage) pair where the Python call gives the
 * storage alone (a record object of type R, or None) and the count is
 * appended to the result (a non-negative int, as QX_SCALAR_OUT). The
 * native side writes the records it reports into the caller's storage, so
 * the binding's cell carries the storage's room in: 0 for None, else the
 * number of whole records the object reaches (1 for one made by new_ or
 * returned as an owned copy, the array's count for a view of an array
 * member); for an object of unknown extent (made outside the modules) 1
 * when it owns its storage, else 0xFFFFFFFF, the caller vouching for it.
 * The native side writes no more records than that and returns the number
 * it reports in the cell. The storage's messages keep its native position.
 * ------------------------------------------------------------------------- */
%define QX_COUNT_OUT_BESIDE_RECORDS(RECORD, CELL, RECORDS)
%typemap(arginit, noblock=1) CELL {
  u32_t qx_count_cell = 0;
}
%typemap(in, numinputs=0, noblock=1) CELL {
  $1 = &qx_count_cell;
}
%typemap(argout, noblock=1) CELL {
  $result = qx_append_output($result, PyLong_FromUnsignedLongLong((unsigned long long)qx_count_cell));
  if (!$result) SWIG_fail;
}
%typemap(in, noblock=1, fragment="qx_extent") RECORDS (void *argp = 0, int res = 0, int qx_own = 0, QX_HELD_ORIGIN qx_from = QX_NO_ORIGIN) {
  res = qx_convert($input, &argp, $descriptor(RECORD *), 0, &qx_own, &qx_from);
  if (!SWIG_IsOK(res)) {
    %argument_fail(res, "$type", $symname, $argnum);
  }
  if (!argp && $input != Py_None) {
    SWIG_exception_fail(SWIG_ValueError, "invalid null reference in method '" "$symname" "', argument " "$argnum" " of type '" "$type" "'");
  }
  $1 = ($ltype)argp;
  qx_count_cell = !argp ? 0u : qx_room(qx_from.extent, qx_own, sizeof(RECORD));
}
%enddef

/* -------------------------------------------------------------------------
 * QX_CHECKSUM_USER_BYTES(PARAM) (the parameters of a transmit PDU's
 * checksum, Qx_Trovix_Com_TxPdu_Checksum_Config_Parameters_t)
 *
 *   QX_CHECKSUM_USER_BYTES(Qx_Trovix_Com_TxPdu_Checksum_Config_Parameters_t const *const checksumParameters)
 *
 * The checksum modes with user bytes carry them in a fixed array of the
 * mode's parameters (the member of `u` named like the mode), beside the
 * count of those the native side reads from it: NumberOfUserBytes of
 * XorWithUserBytes, AddNibbles (20 bytes) and Custom12 (16 bytes), and
 * NumberOfUserBytesBefore and NumberOfUserBytesAfter of CrcWithUserBytes,
 * whose bytes before and after follow each other in its 20. A count beyond
 * the array would have the native side read past it (and past the record),
 * so, for the mode the record names, it is refused before the call:
 *   ValueError "fail in '<binding>' : NumberOfUserBytesBefore +
 *              NumberOfUserBytesAfter of u.CrcWithUserBytes above the 20
 *              bytes of its UserBytes"
 * (for the other modes "NumberOfUserBytes of u.<Mode> above the <N> bytes
 * of its UserBytes"). The counts of the modes the record does not name are
 * other modes' bytes, and not looked at. The record itself is converted by
 * the pointer rule, which refuses one that reaches less than the record
 * first (qx_records.i).
 *
 * The check reads these counts as the records hold them, so their setters
 * are counts checked as given (QX_CHECKED_COUNT, qx_convert.h): one their
 * u8_t cannot hold (256 to 2**32 - 1), which cut would pass the check as
 * another count (260 as 4), is refused with the "count too large for its
 * type ..." ValueError of qx_scalars.i, the member left as it was.
 * ------------------------------------------------------------------------- */
%fragment("qx_checksum_user_bytes", "header") %{
#define QX_CHECKED_COUNT_Qx_Trovix_Checksum_XorWithUserBytes_t_NumberOfUserBytes_set_NumberOfUserBytes 1
#define QX_CHECKED_COUNT_Qx_Trovix_Checksum_CrcWithUserBytes_t_NumberOfUserBytesBefore_set_NumberOfUserBytesBefore 1
#define QX_CHECKED_COUNT_Qx_Trovix_Checksum_CrcWithUserBytes_t_NumberOfUserBytesAfter_set_NumberOfUserBytesAfter 1
#define QX_CHECKED_COUNT_Qx_Trovix_Checksum_Custom12_t_NumberOfUserBytes_set_NumberOfUserBytes 1
#define QX_CHECKED_COUNT_Qx_Trovix_Checksum_AddNibbles_t_NumberOfUserBytes_set_NumberOfUserBytes 1

/* The counted user bytes of the mode `p` names beyond its array: 0 if
 * none, else 1 with `counts`, `mode` and `room` saying which. */
SWIGINTERN int qx_checksum_user_bytes_beyond(const Qx_Trovix_Com_TxPdu_Checksum_Config_Parameters_t *p,
                                             const char **counts, const char **mode, size_t *room) {
  unsigned count;
  *counts = "NumberOfUserBytes";
  switch (p->ChecksumMode) {
    case QX_TROVIX__CHECKSUM_MODE__XOR_WITH_USER_BYTES:
      *mode = "XorWithUserBytes", *room = sizeof p->u.XorWithUserBytes.UserBytes;
      count = p->u.XorWithUserBytes.NumberOfUserBytes;
      break;
    case QX_TROVIX__CHECKSUM_MODE__CRC_WITH_USER_BYTES:
      *counts = "NumberOfUserBytesBefore + NumberOfUserBytesAfter";
      *mode = "CrcWithUserBytes", *room = sizeof p->u.CrcWithUserBytes.UserBytes;
      count = (unsigned)p->u.CrcWithUserBytes.NumberOfUserBytesBefore + p->u.CrcWithUserBytes.NumberOfUserBytesAfter;
      break;
    case QX_TROVIX__CHECKSUM_MODE__CUSTOM_12:
      *mode = "Custom12", *room = sizeof p->u.Custom12.UserBytes;
      count = p->u.Custom12.NumberOfUserBytes;
      break;
    case QX_TROVIX__CHECKSUM_MODE__ADD_NIBBLES:
      *mode = "AddNibbles", *room = sizeof p->u.AddNibbles.UserBytes;
      count = p->u.AddNibbles.NumberOfUserBytes;
      break;
    default:
      return 0;
  }
  return count > *room;
}
%}

%define QX_CHECKSUM_USER_BYTES(PARAM)
%typemap(check, noblock=1, fragment="qx_checksum_user_bytes") PARAM {
  {
    const char *qx_counts, *qx_mode;
    size_t qx_room;
    if ($1 && qx_checksum_user_bytes_beyond($1, &qx_counts, &qx_mode, &qx_room)) {
      PyErr_Format(PyExc_ValueError, %qx_message("%s of u.%s above the %u bytes of its UserBytes"), qx_counts, qx_mode,
                   (unsigned)qx_room);
      SWIG_fail;
    }
  }
}
%enddef
