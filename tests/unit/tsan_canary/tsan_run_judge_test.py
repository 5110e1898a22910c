#!/usr/bin/python3
"""The verdicts of scripts/tsan-run on reports of the shapes make test-tsan
meets: only a race made wholly by Qt and GLib (at least one access inside
their libraries, the others there or in Qt's headers, and at least one of
the threads started by Qt or GLib) is let pass."""
import importlib.machinery
import importlib.util
import sys

loader = importlib.machinery.SourceFileLoader("tsan_run", sys.argv[1])
spec = importlib.util.spec_from_loader("tsan_run", loader)
tsan_run = importlib.util.module_from_spec(spec)
loader.exec_module(tsan_run)

SANITIZER_NEW = "    #0 operator new(unsigned long) tsan_new_delete.cpp:64 (libtsan.so.2+0x87323)"
SANITIZER_FREE = "    #0 free tsan_interceptors_posix.cpp:706 (libtsan.so.2+0x47e82)"
QT_CORE = "    #1 <null> <null> (libQt6Core.so.6+0x16b21c)"
GLIB = "    #1 <null> <null> (libglib-2.0.so.0+0xa3ca9)"
# Qt Network's system proxy lookup, on the thread Qt starts for it.
LIBPROXY = "    #0 px_proxy_factory_get_proxies <null> (libproxy.so.1+0xf0d4)"
SANITIZER_MALLOC = "    #0 malloc tsan_interceptors_posix.cpp:647 (libtsan.so.2+0x3ebb8)"
C_STRDUP = "    #1 __GI___strdup string/strdup.c:42 (libc.so.6+0x9e9a9)"
SANITIZER_STRLEN = "    #0 strlen sanitizer_common_interceptors.inc:386 (libtsan.so.2+0x5baee)"
OUR_STRDUP = "    #2 ts::Names::Copy() ../titlesmith/recordings/names.cpp:12 (titlesmith-cli+0x1300)"
QT_HEADER = ("    #0 QtPrivate::FunctorCall<>::call() /usr/include/x86_64-linux-gnu/qt6/QtCore/qobjectdefs_impl.h:135"
             " (gogo_tea_tests+0x2ef88)")
STD_ATOMIC = ("    #0 std::__atomic_base<int>::fetch_sub(int, std::memory_order) "
              "/usr/include/c++/12/bits/atomic_base.h:628 (http_client_test+0x265fa)")
QT_REFCOUNT = ("    #1 QArrayData::deref() /usr/include/x86_64-linux-gnu/qt6/QtCore/qarraydata.h:58"
               " (http_client_test+0x265fa)")
OURS = "    #0 ts::Counter::Add() ../titlesmith/recordings/counter.cpp:20 (titlesmith-cli+0x1234)"
OURS_BELOW = "    #2 ts::HttpClient::Get(QString const&) ../titlesmith/platform/http.cpp:214 (http_client_test+0x25fdf)"
# Two of our threads appending to one QString: every access inside Qt's
# library, below the C++ library's thread start inlined into our program.
QT_REALLOC = [
    "    #0 realloc tsan_interceptors_posix.cpp:680 (libtsan.so.2+0x4302f)",
    "    #1 QArrayData::reallocateUnaligned(QArrayData*, void*, long long, long long, QArrayData::AllocationOption)"
    " <null> (libQt6Core.so.6+0x1f7367)",
    "    #2 void std::__invoke_impl<void, void (*)()>(std::__invoke_other, void (*&&)()) "
    "/usr/include/c++/12/bits/invoke.h:61 (titlesmith-cli+0x41f6)",
    "    #3 <null> <null> (libstdc++.so.6+0xd44a2)"]
STD_ATOMIC_OURS = ("    #0 std::__atomic_base<bool>::store(bool, std::memory_order) "
                   "/usr/include/c++/12/bits/atomic_base.h:481 (titlesmith-cli+0x2a310)")
OURS_ABOVE_ATOMIC = "    #1 ts::Worker::Stop() ../titlesmith/platform/gogo_tea.cpp:180 (titlesmith-cli+0x2a320)"

# How the threads of a report were started (the frames below "Thread T2
# (tid=…) created by … at:").
PTHREAD = "    #0 pthread_create tsan_interceptors_posix.cpp:1001 (libtsan.so.2+0x5e686)"
STD_THREAD = ("    #1 std::thread::_M_start_thread(std::unique_ptr<std::thread::_State, "
              "std::default_delete<std::thread::_State> >, void (*)()) <null> (libstdc++.so.6+0xd4578)")
# Qt's network thread, started by QThread::start inside a request of ours.
QT_NETWORK_THREAD = [
    PTHREAD, "    #1 QThread::start(QThread::Priority) <null> (libQt6Core.so.6+0x2540e3)",
    "    #2 __invoke_impl<void, ts::(anonymous namespace)::NetworkEngine::Get(const QUrl&)::<lambda()>&> "
    "/usr/include/c++/12/bits/invoke.h:61 (titlesmith-http.so+0x95fe)", OURS_BELOW]
GLIB_THREAD = [PTHREAD, "    #1 <null> <null> (libglib-2.0.so.0+0x8a4c1)"]
OUR_STD_THREAD = [PTHREAD, STD_THREAD,
                  "    #2 ts::Counter::Start() ../titlesmith/recordings/counter.cpp:9 (titlesmith-cli+0x1200)"]
# A std::jthread made in main(), whose own frame the sanitizer did not keep.
OUR_STD_THREAD_FROM_MAIN = [PTHREAD, STD_THREAD,
                            "    #2 __libc_start_call_main ../sysdeps/nptl/libc_start_call_main.h:58 (libc.so.6+0x27249)"]
OUR_PTHREAD = [PTHREAD, "    #1 ts::Counter::Start() ../titlesmith/recordings/counter.cpp:9 (titlesmith-cli+0x1200)"]
MAIN = None


def report(first, second, kind="data race", started=QT_NETWORK_THREAD, other=MAIN, first_access="Write"):
    """first: the access of thread T2, started as `started` (None: not
    described); second: that of the main thread, or of thread T3 started as
    `other`."""
    second_thread = "main thread" if other is MAIN else "thread T3"
    lines = [f"WARNING: ThreadSanitizer: {kind} (pid=1)",
             f"  {first_access} of size 8 at 0x7b0800002170 by thread T2:", *first, "",
             f"  Previous read of size 8 at 0x7b0800002170 by {second_thread}:", *second, "",
             "  Location is heap block of size 64 at 0x7b0800002140 allocated by main thread:", SANITIZER_NEW, QT_CORE, ""]
    if started is not None:
        lines += ["  Thread T2 'QNetworkAccessM' (tid=2, running) created by main thread at:", *started, ""]
    if other is not MAIN:
        lines += ["  Thread T3 (tid=3, finished) created by main thread at:", *other, ""]
    return "\n".join(lines + ["SUMMARY: ThreadSanitizer: data race somewhere"])


CASES = [
    # what, first access, second access, how the threads were started, let pass
    ("memory Qt allocates on one thread and frees on another",
     [SANITIZER_FREE, QT_CORE, OURS_BELOW], [SANITIZER_NEW, QT_CORE, OURS_BELOW], {}, True),
    ("an eventfd GLib makes on one thread and writes on another", [GLIB], [GLIB], {"started": GLIB_THREAD}, True),
    ("a queued signal's arguments read by Qt's inlined slot call", [SANITIZER_NEW, QT_CORE], [QT_HEADER], {}, True),
    ("a reference count inlined from Qt's headers and a free inside Qt",
     [SANITIZER_FREE, QT_CORE], [STD_ATOMIC, QT_REFCOUNT, OURS_BELOW], {}, True),
    ("Qt's network thread against one of ours, inside Qt",
     [SANITIZER_FREE, QT_CORE], [SANITIZER_NEW, QT_CORE], {"other": OUR_STD_THREAD}, True),
    ("Qt's proxy lookup thread reading a query Qt wrote on the main thread within a request of ours",
     [LIBPROXY], [SANITIZER_NEW, QT_CORE, OURS_BELOW], {}, True),
    ("a proxy libproxy copied with the C library's strdup, read by Qt on the main thread",
     [SANITIZER_MALLOC, C_STRDUP, LIBPROXY], [SANITIZER_STRLEN, QT_CORE, OURS_BELOW], {}, True),
    ("our code's strdup against Qt", [SANITIZER_MALLOC, C_STRDUP, OUR_STRDUP], [SANITIZER_STRLEN, QT_CORE], {}, False),
    ("our code on both sides", [OURS], [OURS], {}, False),
    ("our code against memory Qt made", [OURS], [SANITIZER_NEW, QT_CORE], {}, False),
    ("Qt's inlined code alone, on both sides", [QT_HEADER], [STD_ATOMIC, QT_REFCOUNT], {}, False),
    ("an access with no frames", [], [SANITIZER_NEW, QT_CORE], {}, False),
    # Every access inside Qt, but every thread ours.
    ("two std::threads of ours sharing a QString", QT_REALLOC, QT_REALLOC,
     {"started": OUR_STD_THREAD, "other": OUR_STD_THREAD}, False),
    ("a std::jthread made in main() against the main thread, inside Qt",
     [SANITIZER_FREE, QT_CORE, OURS_BELOW], [SANITIZER_NEW, QT_CORE, OURS_BELOW], {"started": OUR_STD_THREAD_FROM_MAIN},
     False),
    ("a thread our code made with pthread_create against the main thread, inside Qt",
     [SANITIZER_FREE, QT_CORE], [SANITIZER_NEW, QT_CORE], {"started": OUR_PTHREAD}, False),
    ("a thread the report does not describe against the main thread, inside Qt",
     [SANITIZER_FREE, QT_CORE], [SANITIZER_NEW, QT_CORE], {"started": None}, False),
    # The sanitizer writes the current access "Atomic write" (a capital A).
    ("an atomic access of ours against Qt's network thread", [STD_ATOMIC_OURS, OURS_ABOVE_ATOMIC],
     [SANITIZER_FREE, QT_CORE], {"first_access": "Atomic write", "other": QT_NETWORK_THREAD, "started": OUR_STD_THREAD},
     False),
    ("an access in a spelling the script does not know", [SANITIZER_FREE, QT_CORE], [SANITIZER_NEW, QT_CORE],
     {"first_access": "Mysterious write"}, False),
    ("an atomic reference count inlined from Qt's headers and a free inside Qt",
     [STD_ATOMIC, QT_REFCOUNT, OURS_BELOW], [SANITIZER_FREE, QT_CORE], {"first_access": "Atomic read"}, True),
]

failures = 0
for what, first, second, threads, passes in CASES:
    blocks = list(tsan_run.reports("noise before\n" + report(first, second, **threads) + "\nnoise after\n"))
    verdict = len(blocks) == 1 and tsan_run.judge(blocks[0]) is None
    if verdict != passes:
        failures += 1
        print(f"FAIL: {what}: {'let pass' if verdict else 'counted'}, expected the other")

# Anything but a data race is ours, whoever made it.
other = report([GLIB], [GLIB], kind="lock-order-inversion (potential deadlock)")
if tsan_run.judge(list(tsan_run.reports(other))[0]) is None:
    failures += 1
    print("FAIL: a lock-order inversion inside GLib was let pass")

print(f"{len(CASES) + 1 - failures} of {len(CASES) + 1} verdicts right")
sys.exit(1 if failures else 0)
