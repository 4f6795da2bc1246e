# The two commands of the README: `make run` and `make test`.
BUILD   ?= build
JOBS    ?= $(shell nproc)
PACKAGES = cmake g++ pkg-config googletest libgtest-dev libgmock-dev libbenchmark-dev libpugixml-dev \
           libmad0-dev libvorbisidec-dev libmpcdec-dev libgsm1-dev libasound2-dev libsdl2-dev \
           libfreetype-dev libfontconfig-dev fonts-dejavu-core fonts-dejavu-extra libjpeg-dev libgif-dev libpng-dev \
           espeak-ng sox librsvg2-bin xvfb xauth mpg123 musepack-tools locales-all \
           pulseaudio pulseaudio-utils libasound2-plugins pipewire pipewire-pulse wireplumber dbus \
           desktop-file-utils dpkg-dev fakeroot file libcap2-bin python3 xdotool x11-xkb-utils x11-utils openbox stress-ng
WERROR  := $(if $(CI),ON,OFF)

.PHONY: run test build deps clean bench install uninstall deb

run: build
	@./tools/run-device.sh $(BUILD)

# ctest names the tests it skipped but not why: their reasons follow.
test: build
	cd $(BUILD) && CHIMELY_VIDEO=headless CHIMELY_AUDIO=null ctest --output-on-failure -j$(JOBS) --timeout 300 \
	    --output-junit ctest-results.xml; status=$$?; python3 $(CURDIR)/tools/skipped-tests.py ctest-results.xml; \
	    exit $$status

build: deps
	cmake -S . -B $(BUILD) -DCHIMELY_WERROR=$(WERROR)
	cmake --build $(BUILD) -j$(JOBS)

# Installs for this machine's desktop (see the README): PREFIX, DESTDIR and AUTOSTARTDIR are honoured.
# The install rules list each file they write in install/written.txt of the build before they copy
# it; that list is kept as INSTALLED_LIST for `make uninstall`, since tests and `make deb` install
# elsewhere from the same build. An install that fails part-way adds what it wrote to the list
# before. Root installing from another user's build hands what it wrote there back to that user,
# whose next make must rewrite it.
PREFIX ?= /usr/local
INSTALLED_LIST ?= $(BUILD)/installed.txt
install: build
	@written=$(BUILD)/install/written.txt; rm -f $$written; \
	DESTDIR="$(DESTDIR)" AUTOSTARTDIR="$(AUTOSTARTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"; status=$$?; \
	if [ $$status = 0 ]; then cp $$written "$(INSTALLED_LIST)"; \
	elif [ -f $$written ]; then touch "$(INSTALLED_LIST)"; sort -u -o "$(INSTALLED_LIST)" "$(INSTALLED_LIST)" $$written; fi; \
	owner=$$(stat -c %u $(BUILD)); if [ "$$(id -u)" = 0 ] && [ "$$owner" != 0 ]; then \
	    find $(BUILD) -xdev -user 0 -exec chown -h --reference=$(BUILD) {} +; fi; \
	exit $$status

# Installed paths are absolute. sh leaves a ~ after `PREFIX=` as it is, and the install would make
# a folder named "~": such a value stops make before it builds or writes anything.
comma := ,
absolute_path = $(if $(filter /%,$(firstword $($(1)))),,$(error $(1)=$($(1)) is not an absolute path$(if \
    $(filter ~%,$($(1))),: this shell left ~ as it is$(comma) so write $$HOME in its place$(comma) as in \
    $(1)="$(patsubst ~%,$$HOME%,$($(1)))",); nothing was installed))
ifneq ($(filter install,$(MAKECMDGOALS)),)
  $(call absolute_path,PREFIX)
  $(if $(AUTOSTARTDIR),$(call absolute_path,AUTOSTARTDIR))
endif

# Removes what the last `make install` of $(BUILD) put there; users' own roots stay.
uninstall:
	@DESTDIR="$(DESTDIR)" sh install/uninstall.sh "$(INSTALLED_LIST)"

# A Debian package of the same layout, in $(BUILD).
deb: build
	cd $(BUILD) && cpack -G DEB

# Release build of its own; runs every benchmark of bench/ and prints their figures, one per line.
BENCH_BUILD ?= build-release
bench: deps
	cmake -S . -B $(BENCH_BUILD) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BENCH_BUILD) -j$(JOBS) --target $$(sed -n 's/^add_executable(\(bench_[A-Za-z0-9_]*\).*/\1/p' bench/CMakeLists.txt)
	@for b in $(BENCH_BUILD)/bench/bench_*; do \
	    [ -f "$$b" ] && [ -x "$$b" ] || continue; \
	    echo "== $$(basename $$b)"; \
	    CHIMELY_VIDEO=headless CHIMELY_AUDIO=null "$$b" || echo "$$(basename $$b) failed"; \
	done
	@echo "== speech"; bash bench/speech/run.sh $(BENCH_BUILD) || echo "speech failed"

# Installs only the Debian packages that are missing; needs no privileges when none is. Root
# runs apt-get itself, another user through sudo where there is one; without sudo, make stops
# and names the line to run as root.
deps:
	@missing=$$(for p in $(PACKAGES); do \
	    dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q '^install ok installed' || echo $$p; done); \
	[ -n "$$missing" ] || exit 0; \
	if [ "$$(id -u)" = 0 ]; then as_root=; \
	elif command -v sudo > /dev/null; then as_root=sudo; \
	else echo "Debian packages are missing; as root, run: apt-get update && apt-get install -y" $$missing >&2; exit 1; fi; \
	echo "Installing missing packages:" $$missing; \
	$$as_root apt-get update -q && $$as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q $$missing

clean:
	rm -rf $(BUILD)
