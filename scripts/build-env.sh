# Sourced by the scripts: compiler cache settings shared by every build, so that a
# fresh clone in another folder reuses the cache of earlier builds.
# The checkout's own folder, also when sourced by hand from a shell that has no
# $top: without a base folder the cache keys hold absolute paths, and no other
# checkout ever hits them.
export CCACHE_BASEDIR="${top:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}"
export CCACHE_NOHASHDIR=true
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/talven-ccache}"
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-5G}"
export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}"
# Qt's test library puts the absolute folders of each test target on its command
# line (for QFINDTESTDATA and QTEST_MAIN, which no test here uses); they are left
# out of the hash so that a clone in another folder hits the cache as well.
export CCACHE_IGNOREOPTIONS="${CCACHE_IGNOREOPTIONS:--DQT_TESTCASE_BUILDDIR=* -DQT_TESTCASE_SOURCEDIR=*}"
