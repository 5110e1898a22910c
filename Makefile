# make run   - install what is missing, build, start Titlesmith
# make test  - install what is missing, build, run every test through ctest
# make deb   - the Debian package of the three programs, in build/
# make test-asan - the whole suite built with AddressSanitizer and
#              UndefinedBehaviorSanitizer in build-asan, run through ctest
# make screenshots - the pictures of docs/images from the real programs
# make test-tsan - the tests of the threads (titlesmith-cli run --jobs, the
#              encoder component's worker, the HTTP client) built with
#              ThreadSanitizer in build-tsan, run through ctest
# make windows - titlesmith.exe, pastematch.exe, titlesmith-cli.exe, the core
#              and their tests cross-built for 64-bit Windows with mingw-w64
#              in build-windows (installs the cross tools, Wine, and soxr and
#              LAME built for Windows from Debian's source packages:
#              scripts/install-windows-deps; and Qt 6 for Windows from
#              Debian's source, once per machine: scripts/build-windows-qt,
#              an hour or more the first time; WINDOWS_QT=off leaves Qt and
#              the two programs with windows out)
# make windows-dist - Titlesmith-<version>-win64.zip and its installer
#              (-setup.exe) in build-windows: scripts/windows-dist
# make test-windows - those tests (the window tests on Qt's offscreen
#              platform), the CLI story, the import check of what ships, the
#              programs' resources, the zip and the installer under Wine, and
#              the programs from the zip on a virtual display
#              (scripts/windows-gui-shot)
# make fuzz  - every fuzzer of fuzz/ for FUZZ_SECONDS each (default 60), with
#              inputs up to 1 MB; built with clang in build-fuzz. FUZZERS
#              names the ones to run (default: all), e.g.
#              make fuzz FUZZERS=journal_fuzzer FUZZ_SECONDS=60
#
# Warnings fail the build when CI is set to true (as CI services set it), or
# with WERROR=ON.
BUILD ?= build
JOBS  ?= $(shell nproc)
# ccache (installed by scripts/install-deps) keeps rebuilds of several work
# trees short; the build works the same without it.
LAUNCHER = $(if $(shell command -v ccache),-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
WERROR ?= $(if $(filter true,$(CI)),ON,OFF)

.PHONY: all deps configure build run run-pastematch test deb test-asan test-tsan fuzz sample-guide screenshots clean \
	windows windows-dist test-windows

all: build

deps:
	@scripts/install-deps

configure: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTITLESMITH_WARNINGS_AS_ERRORS=$(WERROR) \
	  $(LAUNCHER) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

# A fresh sample guide for channel 401 beside the program, where it looks for
# the current week's guides while no guide path is set.
sample-guide: build
	@if [ -x $(BUILD)/tests/support/write-sample-guide ]; then \
	  $(BUILD)/tests/support/write-sample-guide $(BUILD)/titlesmith/app/401.pdf; fi

run: build sample-guide
	$(BUILD)/titlesmith/app/titlesmith

run-pastematch: build
	$(BUILD)/pastematch/pastematch

test: build
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

# The pictures of docs/images, taken from the real programs under a virtual
# display with openbox drawing the frames; run again whenever a window changes.
screenshots: build
	xvfb-run -a -s "-screen 0 1024x768x24" scripts/screenshots.sh $(BUILD) docs/images

# The package is made from the release build's install rules (stripped, with
# its Depends worked out by dpkg-shlibdeps) and lands in $(BUILD)/.
deb: build
	cd $(BUILD) && cpack -G DEB

# Sanitizer reports fail the test that caused them (no recovery from UB).
ASAN_BUILD ?= build-asan
SANITIZE = -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer
test-asan: deps
	@cmake -S . -B $(ASAN_BUILD) $(LAUNCHER) -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" \
	  -DCMAKE_C_FLAGS_DEBUG="-O1 -g" -DCMAKE_CXX_FLAGS="$(SANITIZE)" -DCMAKE_C_FLAGS="$(SANITIZE)" \
	  -DCMAKE_EXE_LINKER_FLAGS="$(SANITIZE)" -DCMAKE_SHARED_LINKER_FLAGS="$(SANITIZE)" >/dev/null
	@cmake --build $(ASAN_BUILD) -j $(JOBS)
	@# No strict_string_checks: X's keyboard library strndup()s unterminated
	@# buffers, which that option takes for overflows in the tests under Xvfb.
	cd $(ASAN_BUILD) && QT_QPA_PLATFORM=offscreen \
	  ASAN_OPTIONS=detect_leaks=1:detect_stack_use_after_return=1 \
	  LSAN_OPTIONS=suppressions=$(CURDIR)/scripts/lsan.supp:print_suppressions=0 \
	  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --output-on-failure -j $(JOBS)

# The tests whose code runs on more than one thread: titlesmith-cli run and
# its workers, the run core, the window's run on workers (its progress, its
# wait, a close during it), the encoder component's worker, the HTTP client.
# A data race that touches our code fails the test that caused it.
TSAN_BUILD ?= build-tsan
TSAN = -fsanitize=thread -fno-omit-frame-pointer
TSAN_TESTS = ^tsan_canary\.|^run_cli\.|^conversion\.|^run_workers\.|^conversion_workers_gui_tests$$|^gogo_tea_tests$$|^http_client_test$$
test-tsan: deps
	@cmake -S . -B $(TSAN_BUILD) $(LAUNCHER) -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" \
	  -DCMAKE_C_FLAGS_DEBUG="-O1 -g" -DCMAKE_CXX_FLAGS="$(TSAN)" -DCMAKE_C_FLAGS="$(TSAN)" \
	  -DCMAKE_EXE_LINKER_FLAGS="$(TSAN)" -DCMAKE_SHARED_LINKER_FLAGS="$(TSAN)" \
	  -DCMAKE_CROSSCOMPILING_EMULATOR=$(CURDIR)/scripts/tsan-run >/dev/null
	@cmake --build $(TSAN_BUILD) -j $(JOBS) --target titlesmith-cli run_cli_tests conversion_unit_tests \
	  mp3_library_tests platform_rename_tests run_workers_unit_tests conversion_workers_gui_tests \
	  gogo_tea_tests http_client_test tsan_canary
	@# Every test runs under scripts/tsan-run, which fails it on any report
	@# with an access of our own code or between threads of ours (inside Qt's
	@# library too), and lets pass only races made wholly by Qt and GLib with
	@# a thread of theirs (not built with the sanitizer, their futex-based
	@# locks are out of its sight). The tsan_canary tests fail if races in our
	@# threads (std::jthread, QThread, a queued signal, a QString shared by
	@# two std::jthreads) went unseen.
	@# (ignore_noninstrumented_modules, for one, hides every race on a QThread.)
	@# A report whose earlier access has no stack ("failed to restore the
	@# stack") cannot be told Qt's and fails; the largest history keeps those
	@# stacks while the tests run side by side (Qt Network's thread lost one
	@# under load with the default).
	cd $(TSAN_BUILD) && QT_QPA_PLATFORM=offscreen \
	  TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:history_size=7:suppressions=$(CURDIR)/scripts/tsan.supp" \
	  ctest --output-on-failure -j $(JOBS) -R '$(TSAN_TESTS)'

# Each fuzzer keeps its corpus in $(FUZZ_BUILD)/corpus/NAME, where the seed
# writers of fuzz/ (guides, recordings, settings files) put their seeds
# first; the files of fuzz/corpus/NAME (when there) are read as well. A crash
# leaves its input in fuzz-artifacts/.
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
FUZZ_MAX_LEN ?= 1048576
fuzz: deps
	@CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -DTITLESMITH_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzzers fuzz_seeds
	@mkdir -p fuzz-artifacts
	@$(FUZZ_BUILD)/fuzz/make_guide_seeds $(FUZZ_BUILD)/corpus/guide_load_fuzzer $(FUZZ_BUILD)/corpus/page_text_fuzzer
	@$(FUZZ_BUILD)/fuzz/make_wav_seeds $(FUZZ_BUILD)/corpus/wav_encode_fuzzer
	@$(FUZZ_BUILD)/fuzz/make_settings_seeds $(FUZZ_BUILD)/corpus/settings_fuzzer
	@$(FUZZ_BUILD)/fuzz/make_journal_seeds $(FUZZ_BUILD)/corpus/journal_fuzzer
	@failed=""; while read -r name dict; do \
	  [ -n "$$name" ] || continue; \
	  [ -z "$(FUZZERS)" ] || case " $(FUZZERS) " in *" $$name "*) ;; *) continue;; esac; \
	  mkdir -p $(FUZZ_BUILD)/corpus/$$name; \
	  seeds=""; [ -d fuzz/corpus/$$name ] && seeds=fuzz/corpus/$$name; \
	  echo "== $$name: $(FUZZ_SECONDS) s, inputs up to $(FUZZ_MAX_LEN) bytes"; \
	  if $(FUZZ_BUILD)/fuzz/$$name -max_total_time=$(FUZZ_SECONDS) -max_len=$(FUZZ_MAX_LEN) \
	       -timeout=30 -print_final_stats=1 $${dict:+-dict=$$dict} \
	       -artifact_prefix=fuzz-artifacts/$$name- $(FUZZ_BUILD)/corpus/$$name $$seeds \
	       > $(FUZZ_BUILD)/$$name.log 2>&1; then \
	    grep -E '^(Done|stat::number_of_executed_units|stat::peak_rss_mb)' $(FUZZ_BUILD)/$$name.log; \
	  else \
	    tail -40 $(FUZZ_BUILD)/$$name.log; failed="$$failed $$name"; \
	  fi; \
	done < $(FUZZ_BUILD)/fuzz/fuzzers.txt; \
	if [ -n "$$failed" ]; then echo "fuzz: failed:$$failed"; exit 1; fi; echo "fuzz: every fuzzer ran clean"

# The Windows build: no fuzzers, benchmarks or Debian package (Qt for
# Windows is built once per machine and linked as $(WIN_BUILD)/deps/qt).
# Its tests run under Wine (WINEDEBUG=-all, a prefix of its own in
# $(WIN_BUILD)/wineprefix, made on the first run in about half a minute).
WIN_BUILD ?= build-windows
WINDOWS_QT ?= on
windows:
	@scripts/install-windows-deps $(WIN_BUILD)/deps
	@if [ "$(WINDOWS_QT)" != off ]; then scripts/build-windows-qt $(WIN_BUILD)/deps; fi
	@cmake -S . -B $(WIN_BUILD) -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/mingw-w64-x86_64.cmake \
	  -DTITLESMITH_WINDOWS_DEPS=$(CURDIR)/$(WIN_BUILD)/deps -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DTITLESMITH_CORE_ONLY=$(if $(filter off,$(WINDOWS_QT)),ON,OFF) \
	  -DTITLESMITH_WARNINGS_AS_ERRORS=$(WERROR) $(LAUNCHER) >/dev/null
	@cmake --build $(WIN_BUILD) -j $(JOBS)

# The zip and the installer of what the Windows build has, packed only when
# every import of every shipped .exe and .dll is Windows' own or shipped.
windows-dist: windows
	@scripts/windows-dist $(WIN_BUILD)

test-windows: windows
	@$(WIN_BUILD)/wine-run --init
	cd $(WIN_BUILD) && ctest --output-on-failure -j $(JOBS)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(TSAN_BUILD) $(FUZZ_BUILD) $(WIN_BUILD)
