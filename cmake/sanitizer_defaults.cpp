// Options and suppressions of the sanitizer builds (LUMIVANE_SANITIZE), compiled into every program
// and test program of such a build; the sanitizers read them before main. ASAN_OPTIONS,
// UBSAN_OPTIONS, LSAN_OPTIONS and TSAN_OPTIONS in the environment still override the options.
//
// A suppression names only code outside the project (libraries that are not built with the
// sanitizer), each with the reason it is there.

extern "C" {

const char* __asan_default_options() {
    // allocator_may_return_null: an impossible allocation throws std::bad_alloc, as it does without
    // the sanitizer, so the tests of the out-of-memory paths see what users would.
    return "detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1:"
           "allocator_may_return_null=1";
}

const char* __ubsan_default_options() {
    return "print_stacktrace=1:halt_on_error=1";
}

// Quiet about the suppressions it used: the tests read the programs' standard error.
const char* __lsan_default_options() {
    return "print_suppressions=0";
}

const char* __lsan_default_suppressions() {
    // ONNX Runtime (loaded at run time, never unloaded) keeps one small allocation to the end of the
    // process.
    return "leak:libonnxruntime.so\n";
}

const char* __tsan_default_options() {
    return "halt_on_error=1:second_deadlock_stack=1";
}

const char* __tsan_default_suppressions() {
    // ONNX Runtime (loaded at run time) and libvips run their own worker threads and hand memory to
    // the caller under locks of their own (libvips through GLib), none built with ThreadSanitizer:
    // buffers they allocate on a worker thread and the caller then reads or frees look like races.
    // The encoders and decoders that libvips runs on its workers (libpng, zlib, libjpeg, libwebp,
    // libspng) show up in those reports in its place. The project's own hand-over
    // (UiScheduler::post) tells ThreadSanitizer about Qt's lock itself.
    // Qt Gui scales and draws images on its own thread pool ("Thread (pooled)"), allocating on one
    // thread and freeing on another under Qt's locks; both sides of those reports are in Qt Gui.
    // Qt Core runs that pool: its pooled threads share Qt's own strings and condition variables,
    // synchronised by Qt's thread joins and atomics, which the uninstrumented library does not show
    // to ThreadSanitizer (both sides of those reports are in Qt Core).
    // libvips copies pixels between its workers' buffers through memcpy, which ThreadSanitizer
    // intercepts even there: each copy was reported and then suppressed, which made a window test
    // thirty times slower. Calls from libvips into the intercepted C library are not checked at all.
    return "called_from_lib:libvips.so\n"
           "race:libQt6Gui.so\n"
           "race:libQt6Core.so\n"
           "race:libonnxruntime.so\n"
           "race:libvips.so\n"
           "race:libglib-2.0.so\n"
           "race:libpng16.so\n"
           "race:libz.so\n"
           "race:libjpeg.so\n"
           "race:libwebp.so\n"
           "race:libspng.so\n";
}

}  // extern "C"
