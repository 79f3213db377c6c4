// Leaks of system libraries that the leak checker is told of from inside the test program, so
// they hold however the tests are started.

// Performance Co-Pilot's client library keeps a few bytes of a connection whose authentication
// failed (pmNewContext frees the context but not its attribute strings).
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libpcp.so\n";
}
