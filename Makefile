# make run   - install what is missing, build, start Titlesmith
# make test  - install what is missing, build, run every test through ctest
BUILD ?= build
JOBS  ?= $(shell nproc)

.PHONY: all deps configure build run run-pastematch test sample-guide clean

all: build

deps:
	@scripts/install-deps

configure: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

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

clean:
	rm -rf $(BUILD)
