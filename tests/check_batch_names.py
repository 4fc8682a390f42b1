#!/usr/bin/env python3
"""Checks that the sources the build compiles in batches cannot meet: in a batch, a source is included after its
neighbours as a header would be, so a file-local name two sources define (in an anonymous namespace, `static`, or a
namespace-scope constant) is defined twice, a `#define` left defined reaches the sources after it, and so does a
`using namespace` at namespace scope, unless it sits in a named namespace no other source of the folder opens.
Sources are batched by folder (cmake/Batches.cmake), so the rule holds for every source of a target's folder,
whatever batch it falls in today: a source added anywhere cannot break a neighbour.

Run as: check_batch_names.py <source dir> <build dir>
The batches and their targets come from the build's compile database; each batch's sources are read as text. Names
the check cannot parse are passed over, never guessed: the build is the final word, this check catches what today's
batches do not yet put side by side. tests/check_batch_names_selftest.py shows it finding each kind of fault."""

import json
import os
import re
import sys
from collections import defaultdict

_TARGET = re.compile(r"CMakeFiles/([^/]+)\.dir/")
_INCLUDE = re.compile(r'^#include "([^"]+\.cpp)"', re.M)


def batches(build_dir):
    """(target, folder, [sources]) of every batch in the compile database; folder is the batch's folder group."""
    with open(os.path.join(build_dir, "compile_commands.json")) as f:
        entries = json.load(f)
    found = []
    for entry in entries:
        path = entry["file"]
        if "/batches/" not in path or not os.path.exists(path):
            continue
        target = _TARGET.search(entry.get("output", "") or entry["command"])
        with open(path) as f:
            sources = _INCLUDE.findall(f.read())
        if target and sources:
            found.append((target.group(1), sources))
    return found


def _strip(text):
    """The text with comments, string and character literals blanked (lines kept) and preprocessor lines
    returned apart."""
    out = []
    directives = []
    i, n = 0, len(text)
    line_start = True
    while i < n:
        c = text[i]
        if line_start and c == "#":
            j = i
            while True:
                k = text.find("\n", j)
                if k < 0:
                    k = n
                if k > 0 and text[k - 1] == "\\" and k < n:
                    j = k + 1
                    continue
                break
            directives.append((len(out), text[i:k]))
            out.append(" " * (k - i))
            i = k
            continue
        if c == "/" and text.startswith("//", i):
            k = text.find("\n", i)
            k = n if k < 0 else k
            out.append(" " * (k - i))
            i = k
            continue
        if c == "/" and text.startswith("/*", i):
            k = text.find("*/", i + 2)
            k = n if k < 0 else k + 2
            out.append(re.sub(r"[^\n]", " ", text[i:k]))
            i = k
            continue
        if c == "R" and text.startswith('R"', i):
            m = re.match(r'R"([^(\s]*)\(', text[i:])
            if m:
                end = text.find(")" + m.group(1) + '"', i)
                k = n if end < 0 else end + len(m.group(1)) + 2
                out.append('""' + re.sub(r"[^\n]", " ", text[i + 2:k]))
                i = k
                continue
        if c in "\"'":
            # A digit separator (1'000) is no character literal.
            if c == "'" and i > 0 and text[i - 1].isalnum() and i + 1 < n and text[i + 1].isalnum() and \
                    not re.match(r"[uUL8]'", text[i - 1:i + 1]):
                out.append(c)
                i += 1
                continue
            k = i + 1
            while k < n and text[k] != c:
                k += 2 if text[k] == "\\" else 1
            out.append(c + " " * (min(k, n) - i - 1) + c)
            i = k + 1
            continue
        out.append(c)
        line_start = c == "\n" or (line_start and c in " \t")
        i += 1
    return "".join(out), directives


_KEYWORDS = {"const", "constexpr", "static", "inline", "volatile", "mutable", "operator", "return", "unsigned",
             "signed", "long", "short", "int", "char", "bool", "double", "float", "void", "auto", "struct",
             "class", "enum", "union", "typename", "template", "thread_local", "consteval", "constinit",
             "noexcept", "override", "final", "explicit", "extern", "using", "typedef", "decltype", "sizeof",
             "alignas", "new", "delete", "this", "true", "false", "nullptr", "if", "for", "while", "switch"}


def _drop_angles(text):
    """Template argument lists removed, so that `std::array<int, 3> kSizes` reads as `std::array kSizes`."""
    previous = None
    while previous != text:
        previous = text
        text = re.sub(r"<[^<>;{}()]*>", " ", text)
    return text


def _split_at_commas(text, until_close=False):
    """Text split at the commas outside brackets; with until_close, it ends at the bracket that closes one opened
    before text began."""
    parts, depth, current = [], 0, ""
    for c in text:
        if c in "([{":
            depth += 1
        elif c in ")]}":
            if depth == 0 and until_close:
                break
            depth -= 1
        if c == "," and depth == 0:
            parts.append(current)
            current = ""
        else:
            current += c
    parts.append(current)
    return parts


def _parameter_types(rest):
    """The types of a parameter list that starts at rest (after its open parenthesis), names and defaults left out."""
    kept = []
    for t in _split_at_commas(rest, until_close=True):
        t = t.split("=")[0].strip()
        words = t.split()
        if len(words) > 1 and re.fullmatch(r"\w+", words[-1]) and words[-1] not in _KEYWORDS:
            t = " ".join(words[:-1])
        kept.append(" ".join(t.split()))
    return ",".join(k for k in kept if k)


def _top_level_parts(statement):
    """The statement split at the commas outside brackets and template argument lists."""
    return _split_at_commas(_drop_angles(statement))


def _declared(statement):
    """(name, kind, detail) of what a namespace-scope declaration or definition introduces, or None. kind is
    "alias" (detail: the type), "function" (detail: the parameters' types), "type" or "variable"."""
    s = " ".join(statement.split())
    s = re.sub(r"^(template\s*<.*?>\s*)+", "", s) if s.startswith("template") else s
    if not s or s.startswith(("using namespace", "static_assert", "friend", "extern \"", "namespace", "asm")):
        return None
    m = re.match(r"typedef\s+(.*\S)\s+(\w+)\s*;?$", s)
    if m:
        return m.group(2), "alias", m.group(1).replace(" ", "")
    m = re.match(r"using\s+(\w+)\s*=\s*(.*?);?$", s)
    if m:
        return m.group(1), "alias", m.group(2).replace(" ", "")
    if s.startswith("using"):
        return None
    if re.match(r"enum\s*(:|$)", s):
        return None  # an unnamed enumeration: its enumerators are the names (file_locals reads them)
    m = re.match(r"(?:\w+\s+)*?(?:struct|class|union|enum(?:\s+class|\s+struct)?)\s+(?:alignas\(.*?\)\s+)?(\w+)"
                 r"\s*(?:final\s*)?(?::|$|;)", s)
    if m:
        return m.group(1), "type", ""
    s = _drop_angles(s)
    # A function: the name before the first parameter list (an operator is passed over).
    if "operator" in s:
        return None
    depth = 0
    for i, c in enumerate(s):
        if c == "(" and depth == 0:
            head = s[:i].rstrip()
            if "=" in head or "{" in head:
                break
            m = re.search(r"(\w+)$", head)
            if not m or m.group(1) in _KEYWORDS or re.search(r"::\s*\w+$", head) or \
                    re.fullmatch(r"[A-Z][A-Z0-9_]+", m.group(1)):
                return None  # a keyword, a member defined out of its class, or a macro's use (TEST_F)
            return m.group(1), "function", _parameter_types(s[i + 1:])
        if c in "=[{;":
            break
    # A variable: the name before its initialiser, its bounds or its end.
    m = re.match(r"([^=\[{;(]*?)(\w+)\s*(?:=|\[|\{|;|$)", s)
    if m and m.group(2) not in _KEYWORDS and m.group(1).strip() and "::" not in m.group(1).split()[-1:][0:1]:
        return m.group(2), "variable", ""
    return None


def file_locals(text):
    """What a source keeps to itself but a batch would share: (names, defines, usings, opened).
    names is a set of (enclosing named namespaces, name, kind, detail), as _declared gives them; usings the
    namespace-scope using-directives, (enclosing named namespaces, in an anonymous one, nominated namespace) each;
    opened the named
    namespaces the source opens, each enclosing one included ("qm", "qm::gif_reader")."""
    code, directives = _strip(text)
    names = set()
    usings = []
    opened = set()
    defines = [d.split()[1].split("(")[0] for _, d in directives
               if re.match(r"#\s*define\s+\w", d) and not re.match(r"#\s*define\s+\w+_H\b", d)]
    undefs = {m.group(1) for _, d in directives for m in [re.match(r"#\s*undef\s+(\w+)", d)] if m}
    defines = [d for d in defines if d not in undefs]
    stack = []  # ("anon"|"named"|"linkage"|"other", name)
    statement = []

    def at_namespace_scope():
        return all(kind not in ("other", "enum") for kind, _ in stack)

    def note(text_of_statement, opens_body):
        s = " ".join(text_of_statement.split())
        if not s or not at_namespace_scope():
            return
        scope = tuple(name for kind, name in stack if kind == "named")
        anonymous = any(kind == "anon" for kind, _ in stack)
        words = set(re.findall(r"\w+", _drop_angles(s).split("(")[0].split("=")[0]))
        local = anonymous or "static" in words or (
            ("const" in words or "constexpr" in words) and "inline" not in words and "extern" not in words and
            "(" not in s.split("=")[0] and not opens_body)
        if not local:
            return
        declared = _declared(s)
        if declared and not declared[0][0].isdigit():
            names.add((scope,) + declared)
            if declared[1] == "variable":
                # The further declarators of one declaration (constexpr int kWidth = 4, kHeight = 3;).
                for more in _top_level_parts(s)[1:]:
                    m = re.match(r"\s*(\w+)\s*(?:=|\[|\{|$)", more)
                    if m and m.group(1) not in _KEYWORDS:
                        names.add((scope, m.group(1), "variable", ""))

    i, n = 0, len(code)
    while i < n:
        c = code[i]
        if c == "{":
            head = " ".join("".join(statement).split())
            m = re.search(r"(?:^|\s)namespace(?:\s+([\w:]+))?\s*$", head)
            if m and not head.startswith("using"):
                if m.group(1):
                    for part in m.group(1).split("::"):
                        stack.append(("named", part))
                        opened.add("::".join(name for kind, name in stack if kind == "named"))
                    stack.append(("group", len(m.group(1).split("::"))))
                else:
                    stack.append(("anon", ""))
                statement = []
            elif re.search(r'extern\s*"C(\+\+)?"\s*$', head):
                stack.append(("linkage", ""))
                statement = []
            else:
                unscoped_enum = at_namespace_scope() and re.search(r"(?:^|\s)enum(?!\s+(?:class|struct)\b)[\w\s:]*$", head)
                note(head, True)
                stack.append(("enum", i + 1) if unscoped_enum else ("other", ""))
                statement = []
            i += 1
            continue
        if c == "}":
            if stack:
                kind, name = stack.pop()
                if kind == "group":
                    for _ in range(name):
                        stack.pop()
                if kind == "enum" and any(k == "anon" for k, _ in stack):
                    # An unscoped enumeration's enumerators are names of the namespace around it.
                    scope = tuple(n for k, n in stack if k == "named")
                    for item in code[name:i].split(","):
                        m = re.match(r"\s*(\w+)", item)
                        if m:
                            names.add((scope, m.group(1), "variable", ""))
            if at_namespace_scope():
                # A definition's body ends its statement; an initialiser list ends at its semicolon.
                rest = code[i + 1:i + 40].lstrip()
                if not rest.startswith((";", ",", ")")):
                    statement = []
            i += 1
            continue
        if c == ";":
            if at_namespace_scope():
                m = re.fullmatch(r"\s*using\s+namespace\s+([\w:]+)\s*", "".join(statement))
                if m:
                    # An anonymous namespace is no home: the batch's sources share it.
                    usings.append((tuple(name for kind, name in stack if kind == "named"),
                                   any(kind == "anon" for kind, _ in stack), m.group(1)))
                note("".join(statement), False)
                statement = []
            i += 1
            continue
        if at_namespace_scope():
            statement.append(c)
        i += 1
    return names, defines, usings, opened


def _clash(where):
    """Whether the definitions of one name by several sources, (source, kind, detail) each, break a batch: aliases of
    one name for one type are one declaration, and overloads of a function are different functions."""
    if len({source for source, _, _ in where}) < 2:
        return False
    kinds = {kind for _, kind, _ in where}
    if kinds == {"alias"}:
        return len({detail for _, _, detail in where}) > 1
    if kinds == {"function"}:
        details = [detail for _, _, detail in where]
        return len(details) != len(set(details))
    return True


def _shared_usings(target, folder, read):
    """The faults of the using-directives among the sources (source: file_locals) of one target and folder that
    reach a neighbour: one at global scope, or in a namespace another of the sources opens too."""
    faults = []
    for source, (_, _, usings, _) in sorted(read.items()):
        for scope, anonymous, nominated in usings:
            home = "::".join(scope)
            where = ("in an anonymous namespace " if anonymous else "") + (f"in namespace {home}" if home else
                                                                          "at global scope")
            sharers = sorted(other for other, (_, _, _, opened) in read.items() if other != source and home in opened)
            if not home:
                faults.append(f"{source}: 'using namespace {nominated}' {where} reaches the sources batched after it")
            elif sharers:
                faults.append(f"{target}, {folder}/: 'using namespace {nominated}' {where} of {source} reaches "
                              f"{', '.join(sharers)}, which open {home} too")
    return faults


def check(source_dir, build_dir):
    """The faults found, one line each."""
    groups = defaultdict(set)
    for target, sources in batches(build_dir):
        for source in sources:
            folder = "/".join(os.path.dirname(source).split("/")[:2])
            groups[(target, folder)].add(source)
    faults = []
    read = {}
    for (target, folder), sources in sorted(groups.items()):
        owners = defaultdict(list)
        for source in sorted(sources):
            if source not in read:
                with open(os.path.join(source_dir, source), encoding="utf-8", errors="replace") as f:
                    read[source] = file_locals(f.read())
            names, defines, _, _ = read[source]
            for scope, name, kind, detail in names:
                owners["::".join(scope + (name,))].append((source, kind, detail))
            for define in defines:
                faults.append(f"{source}: '#define {define}' is not undefined at its end and reaches the sources "
                              f"batched after it")
        faults += _shared_usings(target, folder, {source: read[source] for source in sources})
        for name, where in sorted(owners.items()):
            if _clash(where):
                files = sorted({source for source, _, _ in where})
                faults.append(f"{target}, {folder}/: the file-local name '{name}' is defined in {', '.join(files)}")
    return sorted(set(faults))


def main():
    source_dir, build_dir = sys.argv[1], sys.argv[2]
    if not os.path.exists(os.path.join(build_dir, "compile_commands.json")):
        print(f"No compile database at {build_dir}/compile_commands.json", file=sys.stderr)
        return 1
    faults = check(source_dir, build_dir)
    if faults:
        print(f"{len(faults)} faults would break a batch (cmake/Batches.cmake):", file=sys.stderr)
        for fault in faults:
            print("  " + fault, file=sys.stderr)
        return 1
    print("the batched sources of every target and folder keep their file-local names, macros and using-directives "
          "to themselves")
    return 0


if __name__ == "__main__":
    sys.exit(main())
