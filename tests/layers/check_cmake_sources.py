#!/usr/bin/env python3
"""Every CMakeLists.txt names only the sources of its own folder.

A folder with a CMakeLists.txt is a room of its own: the sources (.c, .cpp,
.h, .inc and their kin) that its CMakeLists.txt names, literally, through a
variable or as a glob, lie in that folder or in a subfolder that has no
CMakeLists.txt of its own.  Files written into the build tree are allowed,
and so are files outside the checkout (installed packages).  What a test
runs on (add_test, execute_process) and what a script is told to write
(file(WRITE ...)) is data, not a source the build lists.

Usage: check_cmake_sources.py ROOT
"""
import os
import re
import sys

SOURCE = re.compile(r"\.(c|cc|cpp|cxx|h|hh|hpp|inc)$", re.IGNORECASE)
# Pieces of an argument, split where a path cannot go on: lists, generator
# expressions, -DNAME=value, quotes.
PIECES = re.compile(r"[^;\"<>:=,$]+")
VARIABLE = re.compile(r"\$\{([A-Za-z0-9_.+-]+)\}")
BUILD_TREE = "@build@"
# A variable the check cannot follow (a function's argument): taken for a
# subfolder's name.
UNKNOWN = "@unknown@"
BUILD_VARIABLES = ("CMAKE_CURRENT_BINARY_DIR", "PROJECT_BINARY_DIR", "CMAKE_BINARY_DIR")
FOLDER_VARIABLES = ("CMAKE_CURRENT_SOURCE_DIR", "CMAKE_CURRENT_LIST_DIR", "CMAKE_CURRENT_FUNCTION_LIST_DIR")
PROJECT_VARIABLES = ("PROJECT_SOURCE_DIR", "CMAKE_SOURCE_DIR")
# Commands whose arguments are run-time data, conditions or names to search
# the system for, and those that define variables (their values are checked
# where they are used).
NOT_SOURCES = {"add_test", "execute_process", "message", "if", "elseif", "while", "set", "list", "foreach",
               "function", "macro", "set_property", "set_tests_properties", "string", "option", "find_path",
               "find_file", "find_library", "find_program", "find_package"}
FILE_GLOBS = {"GLOB", "GLOB_RECURSE"}
COMMAND_START = re.compile(r"[A-Za-z_][A-Za-z0-9_]*\s*\(")
BRACKET_OPEN = re.compile(r"\[(=*)\[")
UNQUOTED = re.compile(r'(?:[^\s()"#\\]|\\.)+')


def tokenize(text):
    """The commands of a CMake file as (name, arguments, line)."""
    commands = []
    i, line, n = 0, 1, len(text)
    while i < n:
        c = text[i]
        if c == "\n":
            line += 1
            i += 1
        elif c == "#":
            end = skip_comment(text, i)
            line += text.count("\n", i, end)
            i = end
        elif c.isalpha() or c == "_":
            m = COMMAND_START.match(text, i)
            if not m:
                i += 1
                continue
            name = m.group(0).rstrip("( \t\r\n").lower()
            start_line = line + text.count("\n", i, m.end())
            args, i = read_arguments(text, m.end())
            line = start_line + text.count("\n", m.end(), i)
            commands.append((name, args, start_line))
        else:
            i += 1
    return commands


def skip_comment(text, i):
    bracket = BRACKET_OPEN.match(text, i + 1)
    if bracket:
        end = text.find("]" + bracket.group(1) + "]", bracket.end())
        return len(text) if end < 0 else end + len(bracket.group(1)) + 2
    end = text.find("\n", i)
    return len(text) if end < 0 else end


def read_arguments(text, i):
    """The arguments from just after "(" to the matching ")"; and where they end."""
    args, depth, n = [], 0, len(text)
    while i < n:
        c = text[i]
        if c in " \t\r\n":
            i += 1
        elif c == "#":
            i = skip_comment(text, i)
        elif c == "(":
            depth += 1
            i += 1
        elif c == ")":
            if depth == 0:
                return args, i + 1
            depth -= 1
            i += 1
        elif c == '"':
            j = i + 1
            while j < n and text[j] != '"':
                j += 2 if text[j] == "\\" else 1
            args.append(text[i + 1:j])
            i = j + 1
        elif BRACKET_OPEN.match(text, i):
            m = BRACKET_OPEN.match(text, i)
            end = text.find("]" + m.group(1) + "]", m.end())
            end = n if end < 0 else end
            args.append(text[m.end():end])
            i = end + len(m.group(1)) + 2
        else:
            m = UNQUOTED.match(text, i)
            if not m:  # a lone backslash at the end
                return args, n
            args.append(m.group(0))
            i = m.end()
    return args, n


def defined_values(commands, folder):
    """Each variable that set(), list(APPEND), foreach() or file(GLOB) of the folder's CMakeLists.txt defines,
    with every value it may take, its own folder's name filled in as set() does."""
    values = {}
    commands = [(name, [own_folder(a, folder) for a in args], line) for name, args, line in commands]
    for name, args, _ in commands:
        if not args:
            continue
        if name == "set":
            given = args[1:]
            for keyword in ("CACHE", "PARENT_SCOPE"):
                if keyword in given:
                    given = given[:given.index(keyword)]
            values.setdefault(args[0], []).extend(given)
        elif name == "list" and len(args) > 1 and args[0] in ("APPEND", "PREPEND", "INSERT"):
            values.setdefault(args[1], []).extend(args[2:])
        elif name == "foreach":
            items = [a for a in args[1:] if a not in ("IN", "ITEMS", "LISTS", "ZIP_LISTS")]
            if "LISTS" in args:
                items = ["${%s}" % a for a in items]
            values.setdefault(args[0], []).extend(items)
        elif name == "file" and len(args) > 1 and args[0] in FILE_GLOBS:
            values.setdefault(args[1], []).extend(glob_patterns(args[2:]))
    return values


def own_folder(word, folder):
    for name in FOLDER_VARIABLES:
        word = word.replace("${%s}" % name, folder)
    return word


def glob_patterns(args):
    patterns, skip = [], False
    for arg in args:
        if skip:
            skip = False
        elif arg in ("RELATIVE", "LIST_DIRECTORIES"):
            skip = True
        elif arg not in ("CONFIGURE_DEPENDS", "FOLLOW_SYMLINKS"):
            patterns.append(arg)
    return patterns


def expand(word, scopes, depth=0):
    """Every text the word may stand for, its variables replaced by the values they may take."""
    m = VARIABLE.search(word)
    if not m:
        return [word]
    if depth > 8:
        return [VARIABLE.sub(UNKNOWN, word)]
    name = m.group(1)
    if name in BUILD_VARIABLES:
        replacements = [BUILD_TREE]
    else:
        replacements = next((scope[name] for scope in scopes if name in scope), None)
        if replacements is None:
            replacements = [UNKNOWN]
        elif not replacements:
            replacements = [""]
    results = []
    for value in replacements:
        for text in expand(value, scopes, depth + 1):
            results.extend(expand(word[:m.start()] + text + word[m.end():], scopes, depth + 1))
    return results


class Tree:
    def __init__(self, root):
        self.root = os.path.realpath(root)
        self.texts = {}
        for folder in find_cmakelists(self.root):
            with open(os.path.join(folder, "CMakeLists.txt"), encoding="utf-8") as f:
                self.texts[folder] = f.read()
        self.commands = {folder: tokenize(text) for folder, text in self.texts.items()}

    def project_folder(self, folder):
        """The top of the project a folder belongs to: a stand-alone project's own folder."""
        while folder != self.root and folder != os.path.dirname(folder):
            if any(name == "project" for name, _, _ in self.commands.get(folder, [])):
                return folder
            folder = os.path.dirname(folder)
        return self.root

    def scopes(self, folder):
        """The variables a CMakeLists.txt sees: its own, then its parents' (as add_subdirectory passes them)."""
        project = self.project_folder(folder)
        own = {name: [folder] for name in FOLDER_VARIABLES}
        own.update({name: [project] for name in PROJECT_VARIABLES})
        found = [own]
        while True:
            if folder in self.commands:
                found.append(defined_values(self.commands[folder], folder))
            if folder in (self.root, project) or folder == os.path.dirname(folder):
                return found
            folder = os.path.dirname(folder)

    def offences(self, folder):
        """Each source name of the folder's CMakeLists.txt that lies outside the folder, with why."""
        scopes = self.scopes(folder)
        found = []
        for name, args, line in self.commands[folder]:
            if name in NOT_SOURCES or (name == "file" and (not args or args[0] not in FILE_GLOBS)):
                continue
            recursive = name == "file" and args[0] == "GLOB_RECURSE"
            for arg in glob_patterns(args[2:]) if name == "file" else args:
                for source in self.named_sources(folder, arg, scopes):
                    why = self.outside(folder, source, recursive)
                    if why:
                        found.append((line, "%sCMakeLists.txt:%d: %s: %s" % (self.relative(folder), line, arg, why)))
        return [text for _, text in sorted(set(found))]

    def named_sources(self, folder, arg, scopes):
        """The paths of the sources an argument may name, build-tree files left out."""
        for text in expand(arg, scopes):
            for piece in PIECES.findall(text):
                if SOURCE.search(piece) and not piece.startswith(BUILD_TREE):
                    yield os.path.normpath(os.path.join(folder, piece))

    def outside(self, folder, source, recursive):
        """Why the source (a path or a glob) is not one of the room at folder's, or None."""
        if not (source + os.sep).startswith(self.root + os.sep):
            return None  # an installed package, not ours
        base = glob_base(source)
        if not within(base, folder):
            return "outside " + self.relative(folder)
        for room in sorted(self.texts):
            if room != folder and within(room, folder):
                if within(base, room):
                    return "in " + self.relative(room) + ", which has a CMakeLists.txt of its own"
                if recursive and within(room, base):
                    return "reaches " + self.relative(room) + ", which has a CMakeLists.txt of its own"
        return None

    def relative(self, path):
        return os.path.relpath(path, self.root).replace(os.sep, "/") + "/"


def within(path, folder):
    return (path + os.sep).startswith(folder + os.sep)


def glob_base(path):
    """The folder a path or glob pattern lies in: the part before its first wildcard."""
    parts = path.split(os.sep)
    for i, part in enumerate(parts):
        if any(c in part for c in "*?["):
            return os.sep.join(parts[:i]) or os.sep
    return os.path.dirname(path)


def find_cmakelists(root):
    """The folders of the checkout with a CMakeLists.txt; build trees, hidden folders and node_modules are not ours."""
    for folder, subfolders, files in os.walk(root):
        if "CMakeCache.txt" in files:
            subfolders[:] = []
            continue
        subfolders[:] = [s for s in subfolders if not s.startswith(".") and s != "node_modules"
                         and not (folder == root and (s.startswith("build") or s == "dist"))]
        if "CMakeLists.txt" in files:
            yield folder


def main(argv):
    if len(argv) != 2:
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2
    tree = Tree(argv[1])
    if tree.root not in tree.texts:
        print("no CMakeLists.txt in %s" % argv[1], file=sys.stderr)
        return 2
    found = [o for folder in sorted(tree.texts) for o in tree.offences(folder)]
    for offence in found:
        print(offence, file=sys.stderr)
    if found:
        print("%d source name(s) outside their CMakeLists.txt's folder" % len(found), file=sys.stderr)
        return 1
    print("%d CMakeLists.txt files name only the sources of their own folders" % len(tree.texts))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
