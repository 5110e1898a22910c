#!/usr/bin/python3
"""The verdicts of scripts/tsan-run on reports of the shapes make test-tsan
meets: only a race made wholly by Qt and GLib (at least one access inside
their libraries, the others there or in Qt's headers) is let pass."""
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
QT_HEADER = ("    #0 QtPrivate::FunctorCall<>::call() /usr/include/x86_64-linux-gnu/qt6/QtCore/qobjectdefs_impl.h:135"
             " (gogo_tea_tests+0x2ef88)")
STD_ATOMIC = ("    #0 std::__atomic_base<int>::fetch_sub(int, std::memory_order) "
              "/usr/include/c++/12/bits/atomic_base.h:628 (http_client_test+0x265fa)")
QT_REFCOUNT = ("    #1 QArrayData::deref() /usr/include/x86_64-linux-gnu/qt6/QtCore/qarraydata.h:58"
               " (http_client_test+0x265fa)")
OURS = "    #0 ts::Counter::Add() ../titlesmith/recordings/counter.cpp:20 (titlesmith-cli+0x1234)"
OURS_BELOW = "    #2 ts::HttpClient::Get(QString const&) ../titlesmith/platform/http.cpp:214 (http_client_test+0x25fdf)"


def report(first, second, kind="data race"):
    return "\n".join([
        f"WARNING: ThreadSanitizer: {kind} (pid=1)",
        "  Write of size 8 at 0x7b0800002170 by thread T2:", *first, "",
        "  Previous read of size 8 at 0x7b0800002170 by main thread:", *second, "",
        "  Thread T2 (tid=2, running) created by main thread at:",
        "    #0 pthread_create tsan_interceptors_posix.cpp:1001 (libtsan.so.2+0x5e686)",
        "    #1 ts::Counter::Start() ../titlesmith/recordings/counter.cpp:9 (titlesmith-cli+0x1200)", "",
        "SUMMARY: ThreadSanitizer: data race somewhere"])


CASES = [
    # what, first access, second access, let pass
    ("memory Qt allocates on one thread and frees on another",
     [SANITIZER_FREE, QT_CORE, OURS_BELOW], [SANITIZER_NEW, QT_CORE, OURS_BELOW], True),
    ("an eventfd GLib makes on one thread and writes on another", [GLIB], [GLIB], True),
    ("a queued signal's arguments read by Qt's inlined slot call", [SANITIZER_NEW, QT_CORE], [QT_HEADER], True),
    ("a reference count inlined from Qt's headers and a free inside Qt",
     [SANITIZER_FREE, QT_CORE], [STD_ATOMIC, QT_REFCOUNT, OURS_BELOW], True),
    ("our code on both sides", [OURS], [OURS], False),
    ("our code against memory Qt made", [OURS], [SANITIZER_NEW, QT_CORE], False),
    ("Qt's inlined code alone, on both sides", [QT_HEADER], [STD_ATOMIC, QT_REFCOUNT], False),
    ("an access with no frames", [], [SANITIZER_NEW, QT_CORE], False),
]

failures = 0
for what, first, second, passes in CASES:
    blocks = list(tsan_run.reports("noise before\n" + report(first, second) + "\nnoise after\n"))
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
