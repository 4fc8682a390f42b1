#!/usr/bin/env python3
"""Runs the batch-name check over tests/data/batch_names through a compile database and batches written into a
scratch folder. Fails unless the check names the clashing constants (a further declarator among them), the enumerator,
the one-letter function, the macro left defined and the using-directives a neighbour sees, and passes over the
overloads, the identical aliases, the names in other namespaces, the source of another folder and the
using-directives kept in a namespace of their source's own or in a function body.
Run as: check_batch_names_selftest.py <source dir> <scratch dir>"""

import json
import os
import subprocess
import sys


def plant(fixture, build, batches):
    """A compile database naming Batches {target: {name: [sources]}}, and the batch files."""
    os.makedirs(os.path.join(build, "batches"), exist_ok=True)
    entries = []
    for target, named in batches.items():
        for name, sources in named.items():
            path = os.path.join(build, "batches", name + ".cpp")
            with open(path, "w") as f:
                f.write("".join(f'#include "{source}"\n' for source in sources))
            entries.append({"directory": build, "file": path,
                            "command": f"/usr/bin/c++ -I{fixture} -o x.o -c {path}",
                            "output": f"CMakeFiles/{target}.dir/batches/{name}.cpp.o"})
    with open(os.path.join(build, "compile_commands.json"), "w") as f:
        json.dump(entries, f)


def run(check, fixture, build):
    done = subprocess.run([sys.executable, check, fixture, build], capture_output=True, text=True)
    return done.returncode, done.stdout + done.stderr


def main():
    source_dir, scratch = sys.argv[1], sys.argv[2]
    check = os.path.join(source_dir, "tests", "check_batch_names.py")
    fixture = os.path.join(source_dir, "tests", "data", "batch_names")
    build = os.path.join(scratch, "build")
    failures = []

    def expect(row, result, report, passes=False, reports=(), not_reports=()):
        found = []
        if passes != (result == 0):
            found.append(f"{row}: the check {'failed' if passes else 'passed'}")
        found += [f"{row}: not reported: {text}" for text in reports if text not in report]
        found += [f"{row}: reported although it should not be: {text}" for text in not_reports if text in report]
        if found:
            failures.extend(found + [f"  {row}: the check's report: {report}"])

    # The widgets' sources split between two batches: the clash is found all the same, as a new source could bring
    # them together.
    plant(fixture, build, {"app": {"app_widgets_0": ["widgets/one.cpp"],
                                   "app_widgets_1": ["widgets/two.cpp", "widgets/three.cpp"],
                                   "app_gadgets_0": ["gadgets/other.cpp"]}})
    result, report = run(check, fixture, build)
    expect("the widgets' folder", result, report,
           reports=["5 faults", "'kShared' is defined in widgets/one.cpp, widgets/two.cpp", "LEFT_DEFINED",
                    "'kHigh' is defined", "'kLevel' is defined", "'C' is defined"],
           not_reports=["gadgets/other.cpp", "Helper", "TBytes", "Counter", "UNDONE", "kLow", "uint8_t"])

    # Each source in a target of its own: nothing two sources of one target share.
    plant(fixture, build, {"one": {"one_widgets_0": ["widgets/one.cpp"]},
                           "two": {"two_widgets_0": ["widgets/two.cpp"]}})
    result, report = run(check, fixture, build)
    expect("one source a target", result, report, passes=True, reports=["keep their file-local names"])

    # Using-directives: at global scope, in an anonymous namespace and in a namespace a neighbour opens too, each
    # reaches the sources after it; in a namespace of the source's own or in a function body, none.
    plant(fixture, build, {"app": {"app_usings_0": ["usings/global.cpp", "usings/anonymous.cpp", "usings/common.cpp",
                                                    "usings/own.cpp", "usings/body.cpp"]}})
    result, report = run(check, fixture, build)
    expect("the usings' folder", result, report,
           reports=["3 faults", "usings/global.cpp: 'using namespace shared::tools' at global scope",
                    "usings/anonymous.cpp: 'using namespace shared::tools' in an anonymous namespace at global scope",
                    "'using namespace shared::tools' in namespace qm of usings/common.cpp reaches usings/own.cpp"],
           not_reports=["in namespace qm::own", "body.cpp"])

    # The same directive in qm passes where no neighbour opens qm.
    plant(fixture, build, {"app": {"app_usings_0": ["usings/common.cpp", "usings/body.cpp"]}})
    result, report = run(check, fixture, build)
    expect("qm opened by one source", result, report, passes=True, reports=["using-directives to themselves"])

    os.remove(os.path.join(build, "compile_commands.json"))
    result, report = run(check, fixture, build)
    expect("no compile database", result, report, reports=["No compile database"])

    if failures:
        print("The batch-name check missed its self-test:\n" + "\n".join(failures), file=sys.stderr)
        return 1
    print("Batch-name check self-test: the clash, the macro and the shared using-directives named, the rest passed over")
    return 0


if __name__ == "__main__":
    sys.exit(main())
