"""The package built from the sources, as a Python developer builds it: `pip install .` and
`pip install ./bindings/python` from a checkout into a fresh environment, and `python -m
build`, with nothing from a package index, each giving the wheel the python workflow made."""
import glob
import os
import subprocess
import sys
import zipfile

import pytest

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(HERE)))
OFFLINE = dict(os.environ, PIP_NO_INDEX="1", PIP_NO_CACHE_DIR="1",
               PIP_DISABLE_PIP_VERSION_CHECK="1")


def workflow_wheel():
    found = glob.glob(os.path.join(os.environ["VELMORA_PACKAGES"], "velmora-*.whl"))
    assert len(found) == 1, found
    return found[0]


def fresh_environment(folder):
    """A new virtual environment of the Python these tests run on, seeing nothing else."""
    subprocess.run([sys._base_executable, "-m", "venv", str(folder)], check=True)
    return os.path.join(folder, "bin", "python")


def run(command, **options):
    result = subprocess.run(command, capture_output=True, text=True, env=OFFLINE, **options)
    assert result.returncode == 0, f"{command}:\n{result.stdout}\n{result.stderr}"
    return result.stdout


def same_bytes(first, second):
    with open(first, "rb") as one, open(second, "rb") as other:
        return one.read() == other.read()


def test_pip_install_from_the_checkout(tmp_path):
    python = fresh_environment(tmp_path / "env")
    run([python, "-m", "pip", "install", "--quiet", SOURCE], cwd=tmp_path)
    answer = run([python, "-c", "import velmora; print(velmora.count('2.50'), velmora.__file__)"],
                 cwd=tmp_path)
    count, where = answer.split()
    assert count == "3" and where.startswith(str(tmp_path / "env"))


def test_pip_builds_the_workflows_wheel_from_the_bindings_folder(tmp_path):
    python = fresh_environment(tmp_path / "env")
    run([python, "-m", "pip", "wheel", "--no-deps", "--wheel-dir", str(tmp_path / "wheels"),
         os.path.join(SOURCE, "bindings", "python")], cwd=tmp_path)
    built, = glob.glob(str(tmp_path / "wheels" / "*.whl"))
    assert os.path.basename(built) == os.path.basename(workflow_wheel())
    assert same_bytes(built, workflow_wheel())


def test_python_m_build_makes_an_sdist_and_the_same_wheel_from_it(tmp_path):
    try:
        import build  # noqa: F401
    except ImportError:
        pytest.skip("the build module is not installed (python3-build)")
    run([sys.executable, "-m", "build", "--outdir", str(tmp_path / "dist"), SOURCE],
        cwd=tmp_path)
    sdist, = glob.glob(str(tmp_path / "dist" / "*.tar.gz"))
    wheel, = glob.glob(str(tmp_path / "dist" / "*.whl"))
    assert os.path.basename(sdist) == os.path.basename(workflow_wheel()).split("-cp")[0] + ".tar.gz"
    assert os.path.basename(wheel) == os.path.basename(workflow_wheel())
    assert same_bytes(wheel, workflow_wheel()), "the wheel built from the sdist differs"
    with zipfile.ZipFile(wheel) as archive:
        assert "velmora/__init__.py" in archive.namelist()
