#!/usr/bin/env python3
"""The CMakeLists check finds each way a source of another folder is named, and nothing else, on small trees.

Usage: tests/layers/check_cmake_sources_test.py
"""
import contextlib
import io
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_cmake_sources  # noqa: E402

TOP = "project(t C)\n"

# name, the tree's files, what the check reports (substrings, in order)
CASES = [
    ("its own sources, literally and as a glob", {"CMakeLists.txt": TOP + "add_executable(t main.c)\n"
                                                  "file(GLOB s CONFIGURE_DEPENDS *.c)\nadd_library(l ${s})"}, []),
    ("a parent folder's source", {"CMakeLists.txt": TOP + "add_subdirectory(a)",
                                  "a/CMakeLists.txt": "add_executable(t ../b/x.c)"},
     ["a/CMakeLists.txt:1: ../b/x.c: outside a/"]),
    ("another folder's, from the project's top", {"CMakeLists.txt": TOP, "a/CMakeLists.txt":
                                                  "add_executable(t\n  ${PROJECT_SOURCE_DIR}/b/x.cpp)"},
     ["a/CMakeLists.txt:1: ${PROJECT_SOURCE_DIR}/b/x.cpp: outside a/"]),
    ("a variable set by the parent", {"CMakeLists.txt": TOP + "set(MAIN ${CMAKE_CURRENT_SOURCE_DIR}/m/Main.cpp)",
                                      "a/CMakeLists.txt": "add_executable(t T.cpp ${MAIN})"},
     ["a/CMakeLists.txt:1: ${MAIN}: outside a/"]),
    ("a subfolder with a CMakeLists.txt of its own", {"CMakeLists.txt": TOP + "file(GLOB s sub/*.cpp)",
                                                      "sub/CMakeLists.txt": ""},
     ["CMakeLists.txt:2: sub/*.cpp: in sub/, which has a CMakeLists.txt of its own"]),
    ("a subfolder without one", {"CMakeLists.txt": TOP + "add_library(l part/x.cpp)\n"
                                 "set_source_files_properties(part/x.cpp PROPERTIES COMPILE_OPTIONS -O2)"}, []),
    ("a recursive glob over a room", {"CMakeLists.txt": TOP + "file(GLOB_RECURSE s *.h)", "sub/CMakeLists.txt": ""},
     ["CMakeLists.txt:2: *.h: reaches sub/"]),
    ("files written into the build tree", {"CMakeLists.txt": TOP + "set(g ${CMAKE_CURRENT_BINARY_DIR}/g.c)\n"
                                           "add_executable(t ${g} ${PROJECT_BINARY_DIR}/../h.inc)"}, []),
    ("names made in a loop", {"CMakeLists.txt": TOP + "add_subdirectory(a)", "a/CMakeLists.txt":
                              "foreach(n one ../two)\n  add_executable(${n} ${n}.cpp)\nendforeach()"},
     ["a/CMakeLists.txt:2: ${n}.cpp: outside a/"]),
    ("a helper's arguments and a generator expression", {"CMakeLists.txt": TOP, "a/CMakeLists.txt":
                                                         "my_test(t ../x.cpp)\n"
                                                         "add_library(l $<$<BOOL:ON>:../y.cpp>)"},
     ["a/CMakeLists.txt:1: ../x.cpp: outside a/", "a/CMakeLists.txt:2: $<$<BOOL:ON>:../y.cpp>: outside a/"]),
    ("quoted names", {"CMakeLists.txt": TOP, "a/CMakeLists.txt": 'add_executable(t "../x y.c")'},
     ['a/CMakeLists.txt:1: ../x y.c: outside a/']),
    ("what a test runs on, comments and the system's files", {"CMakeLists.txt": TOP + (
        "add_test(NAME h COMMAND cc -x c ${PROJECT_SOURCE_DIR}/../h.h)\n# add_executable(t ../x.c)\n"
        "#[[ add_executable(u ../y.c) ]]\nadd_executable(t /usr/src/gtest/src/gtest-all.cc)\n"
        "find_path(Z_DIR z.h)")}, []),
    ("a project of its own starts its own top", {"CMakeLists.txt": TOP, "host/CMakeLists.txt":
                                                 "project(h C)\nadd_executable(h ${PROJECT_SOURCE_DIR}/h.c "
                                                 "${CMAKE_CURRENT_SOURCE_DIR}/../docs/Main.c)"},
     ["host/CMakeLists.txt:2: ${CMAKE_CURRENT_SOURCE_DIR}/../docs/Main.c: outside host/"]),
]


def write_tree(root, files):
    for name, text in files.items():
        path = os.path.join(root, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)


class CheckCMakeSources(unittest.TestCase):
    def test_cases(self):
        for name, files, expected in CASES:
            with self.subTest(name), tempfile.TemporaryDirectory() as root:
                write_tree(root, files)
                errors = io.StringIO()
                with contextlib.redirect_stderr(errors), contextlib.redirect_stdout(io.StringIO()):
                    status = check_cmake_sources.main(["check", root])
                self.assertEqual(status, 1 if expected else 0, errors.getvalue())
                position = 0
                for want in expected:
                    found = errors.getvalue().find(want, position)
                    self.assertGreaterEqual(found, 0, "%r not in\n%s" % (want, errors.getvalue()))
                    position = found + len(want)
                self.assertEqual(errors.getvalue().count(": outside ") + errors.getvalue().count(", which has"),
                                 len(expected), errors.getvalue())

    def test_build_trees_are_not_read(self):
        with tempfile.TemporaryDirectory() as root:
            write_tree(root, {"CMakeLists.txt": TOP, "build/CMakeLists.txt": "add_executable(t ../x.c)",
                              "out/CMakeCache.txt": "", "out/dep/CMakeLists.txt": "add_executable(t ../../x.c)"})
            with contextlib.redirect_stdout(io.StringIO()):
                self.assertEqual(check_cmake_sources.main(["check", root]), 0)

    def test_a_folder_without_cmakelists_is_refused(self):
        with tempfile.TemporaryDirectory() as root, contextlib.redirect_stderr(io.StringIO()):
            self.assertEqual(check_cmake_sources.main(["check", root]), 2)


if __name__ == "__main__":
    unittest.main()
