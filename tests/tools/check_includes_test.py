#!/usr/bin/env python3
"""The include-direction check on tiny trees: the allowed shape passes, each planted fault fails."""

import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "check_includes.py")

# A small tree of the real shape: every include here runs the allowed way.
GOOD = {
    "src/core/Math.h": "#pragma once\n#include <glm/glm.hpp>\n",
    "src/engine/scene/Entity.h": '#include "core/Math.h"\n',
    "src/engine/physics/Rigidbody.h": '#include "engine/scene/Entity.h"\n',
    "src/engine/physics/detail/Impl.h": '#include <btBulletDynamicsCommon.h>\n#include "engine/physics/Rigidbody.h"\n',
    "src/engine/physics/Rigidbody.cpp": '#include "engine/physics/detail/Impl.h"\n',
    "src/engine/render/Mesh.h": '#include <epoxy/gl.h>\n#include "engine/scene/Entity.h"\n',
    "src/engine/ui/Text.h": '#include "engine/render/Mesh.h"\n',
    "src/mode/GameManagerBase.h": '#include "engine/scene/Entity.h"\n',
    "src/menu/UIPause.cpp": '#include "mode/GameManagerBase.h"\n#include "engine/ui/Text.h"\n',
    "src/race/RaceManager.cpp": '#include "menu/UIPause.h"\n#include "mode/GameManagerBase.h"\n',
    "src/menu/UIPause.h": "#pragma once\n",
    "tests/race/RaceManager_test.cpp": '#include "race/RaceManager.h"\n#include "engine/physics/Rigidbody.h"\n',
    "tests/engine/host/Download_test.cpp": "#include <httplib.h>\n",
}

# Each planted include, and the words its fault line must carry.
FAULTS = [
    ("src/core/Log.h", '#include "engine/scene/Entity.h"\n', "core may not include engine/scene"),
    ("src/engine/ui/Body.h", '#include "engine/physics/Rigidbody.h"\n', "engine/ui may not include engine/physics"),
    ("src/menu/Results.cpp", '#include "race/RaceManager.h"\n', "menu may not include race"),
    ("src/race/Wrap.cpp", "#include <btBulletDynamicsCommon.h>\n", "belongs to engine/physics"),
    ("src/engine/ui/Gl.cpp", "#include <epoxy/gl.h>\n", "belongs to engine/render"),
    ("src/platform/Fetch.cpp", "#include <curl/curl.h>\n", "belongs to engine/host"),
    ("src/engine/host/Feed.cpp", "#include <pugixml.hpp>\n", "belongs to engine/data"),
    ("src/engine/host/Serve.cpp", "#include <httplib.h>\n", "belongs to the tests only"),
    ("src/engine/Loose.h", '#include "core/Math.h"\n', "outside any module folder"),
    ("src/newfolder/Thing.cpp", '#include "core/Math.h"\n', "a folder the include rules do not know"),
    ("bench/Wheel_bench.cpp", '#include "engine/physics/detail/Impl.h"\n', "is private to its module"),
]


def write_tree(root, files):
    for rel, text in files.items():
        path = os.path.join(root, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)


def run(root):
    folders = [os.path.join(root, d) for d in ("src", "tests", "bench")]
    for folder in folders:
        os.makedirs(folder, exist_ok=True)
    done = subprocess.run([sys.executable, SCRIPT, *folders], capture_output=True, text=True)
    return done.returncode, done.stdout


class CheckIncludes(unittest.TestCase):
    def test_allowed_tree_passes(self):
        with tempfile.TemporaryDirectory() as root:
            write_tree(root, GOOD)
            code, out = run(root)
            self.assertEqual((code, out), (0, ""))

    def test_each_planted_fault_fails_and_names_its_line(self):
        for rel, text, words in FAULTS:
            with self.subTest(rel=rel), tempfile.TemporaryDirectory() as root:
                write_tree(root, {**GOOD, rel: text})
                code, out = run(root)
                self.assertEqual(code, 1, out)
                self.assertIn(words, out)
                self.assertIn(os.path.basename(rel) + ":1", out)

    def test_a_cycle_between_folders_fails_even_where_each_include_is_unknown(self):
        with tempfile.TemporaryDirectory() as root:
            write_tree(root, {**GOOD, "src/alpha/A.h": '#include "beta/B.h"\n', "src/beta/B.h": '#include "alpha/A.h"\n'})
            code, out = run(root)
            self.assertEqual(code, 1)
            self.assertIn("include cycle between folders: alpha -> beta -> alpha", out)


if __name__ == "__main__":
    unittest.main()
