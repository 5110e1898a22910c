# make run   - install what is missing, build, start Titlesmith
# make test  - install what is missing, build, run every test through ctest
# make deb   - the Debian package of the three programs, in build/
# make test-asan - the whole suite built with AddressSanitizer and
#              UndefinedBehaviorSanitizer in build-asan, run through ctest
# make fuzz  - every fuzzer of fuzz/ for FUZZ_SECONDS each (default 60), with
#              inputs up to 1 MB; built with clang in build-fuzz
BUILD ?= build
JOBS  ?= $(shell nproc)
# ccache (installed by scripts/install-deps) keeps rebuilds of several work
# trees short; the build works the same without it.
LAUNCHER = $(if $(shell command -v ccache),-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)

.PHONY: all deps configure build run run-pastematch test deb test-asan fuzz sample-guide clean

all: build

deps:
	@scripts/install-deps

configure: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(LAUNCHER) >/dev/null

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

# Each fuzzer keeps its corpus in $(FUZZ_BUILD)/corpus/NAME; seeds in
# fuzz/corpus/NAME (when there) and the guide seeds are read as well. A crash
# leaves its input in fuzz-artifacts/.
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
FUZZ_MAX_LEN ?= 1048576
fuzz: deps
	@CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -DTITLESMITH_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzzers make_guide_seeds
	@mkdir -p fuzz-artifacts
	@$(FUZZ_BUILD)/fuzz/make_guide_seeds $(FUZZ_BUILD)/corpus/guide_load_fuzzer $(FUZZ_BUILD)/corpus/page_text_fuzzer
	@failed=""; while read -r name dict; do \
	  [ -n "$$name" ] || continue; \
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

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD)
