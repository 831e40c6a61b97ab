/*
 * Calls that wait (api/<key>/params.txt, kind `waits`).
 *
 * A native function given a timeout waits up to that long for what it needs
 * (a monitor's item, room in a transmit FIFO, an event). Such a call, given
 * a timeout other than 0, runs with the interpreter's lock released, so that
 * the program's other threads run meanwhile (the thread whose frame or event
 * it waits for among them), as a foreign call through ctypes does. Every
 * other call, and these with a timeout of 0, hold the lock throughout.
 *
 * Only the native call runs without the lock: the arguments are converted
 * before it and the results made after it with the lock held, and what the
 * call converted stays held (pinned, qx_runtime_objects.i) until it
 * returns, so that no other thread frees storage the call is given (a
 * destructor of it raises BufferError meanwhile). The native side never
 * calls into Python.
 *
 * QX_WAITING_CALL(FUNCTION, TIMEOUT): FUNCTION's native call, TIMEOUT the
 * wrapper's local holding its converted timeout (argN).
 */
%define QX_WAITING_CALL(FUNCTION, TIMEOUT)
%exception FUNCTION %{
  if (TIMEOUT) {
    Py_BEGIN_ALLOW_THREADS
    $action
    Py_END_ALLOW_THREADS
  } else {
    $action
  }
%}
%enddef
