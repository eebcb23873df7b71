# The two commands of the README: `make demo` and `make test`.
# Both install the Debian packages the project needs when they are missing.

DEBIAN_PACKAGES := g++ cmake ninja-build pkg-config make libgtest-dev libgmock-dev libboost-context-dev \
                   libx86emu-dev libvterm-dev libasound2-dev libcli11-dev libpng-dev zlib1g-dev console-data scdoc dpkg-dev clang clang-format libclang-rt-14-dev tmux vim curl python3-pcbasic
JOBS := $(shell nproc 2>/dev/null || echo 2)
SUDO := $(shell [ "$$(id -u)" = 0 ] || echo sudo)

.PHONY: all deps release asan tsan demo test install package format clean

all: release

deps:
	@missing=$$(for p in $(DEBIAN_PACKAGES); do \
	    dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q 'ok installed' || echo $$p; done); \
	if [ -n "$$missing" ]; then \
	  echo "Installing:" $$missing; \
	  $(SUDO) apt-get update -qq && \
	  DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get install -y -qq $$missing; \
	fi

release: deps
	cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DQV_TESTS=OFF
	cmake --build build/release -j $(JOBS)

asan: deps
	cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQV_SANITIZE=ON
	cmake --build build/asan -j $(JOBS)

# The tests labelled "threads" (tests/CMakeLists.txt) under the thread sanitizer.
tsan: deps
	cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug \
	  -DCMAKE_CXX_FLAGS=-fsanitize=thread -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread
	cmake --build build/tsan -j $(JOBS) --target qv_thread_tests
	cd build/tsan && TSAN_OPTIONS=halt_on_error=1 ctest -L threads --output-on-failure -j $(JOBS)

# The kernel running the built-in demo, the desk calculator of examples/: in
# the terminal over your shell when there is one (the hot key, keypad 5, pops
# it up and down), headless with a few sums and the screen dump otherwise.
demo: release
	@if [ -t 0 ] && [ -t 1 ] && [ -z "$$CI" ]; then \
	  cd build/release && ./qvrt DESK; \
	else \
	  cd build/release && ./qvrt --headless --keys '1234.5{Enter}*2{Enter}-469{Enter}' -- DESK; \
	fi

# A short fuzzing run with a fixed seed, every test under the address and
# undefined-behaviour sanitizers, then the threads under the thread sanitizer.
test: asan
	tests/fuzz/run
	cd build/asan && ctest --output-on-failure -j $(JOBS)
	$(MAKE) --no-print-directory tsan

# The release build installed under PREFIX (default /usr/local; DESTDIR is
# honoured), and as a Debian package in build/release.
install: release
	DESTDIR="$(DESTDIR)" cmake --install build/release $(if $(PREFIX),--prefix "$(PREFIX)")

package: release
	cd build/release && cpack -G DEB

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf build
