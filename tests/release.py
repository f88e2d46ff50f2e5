"""The release's version and date as the build should write them, worked out here from the
sources, for the tests that read them back from what was built.

The version is project(VERSION) and the word VELMORA_PRERELEASE in CMakeLists.txt: people
read "2.0.1 Beta", file names and Debian's version say "2.0.1~beta". The date is
SOURCE_DATE_EPOCH, or the time of the last commit where it is not set.
"""
import datetime
import os
import re
import subprocess

SOURCE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

with open(os.path.join(SOURCE, "CMakeLists.txt"), encoding="utf-8") as _file:
    _text = _file.read()
NUMBER = re.search(r"\bproject\(Velmora VERSION ([0-9]+\.[0-9]+\.[0-9]+)\b", _text).group(1)
PRERELEASE = re.search(r"\bset\(VELMORA_PRERELEASE *([A-Za-z0-9]*)\)", _text).group(1)
DISPLAY_VERSION = f"{NUMBER} {PRERELEASE.capitalize()}" if PRERELEASE else NUMBER
PACKAGE_VERSION = f"{NUMBER}~{PRERELEASE}" if PRERELEASE else NUMBER


def source_date_epoch():
    """Seconds since 1970, or None where neither the environment nor git tells."""
    if "SOURCE_DATE_EPOCH" in os.environ:
        return int(os.environ["SOURCE_DATE_EPOCH"])
    try:
        result = subprocess.run(["git", "-C", SOURCE, "log", "-1", "--format=%ct"],
                                capture_output=True, text=True)
    except OSError:
        return None
    return int(result.stdout) if result.returncode == 0 else None


def release_time():
    """The release's time in UTC, or None."""
    epoch = source_date_epoch()
    if epoch is None:
        return None
    return datetime.datetime.fromtimestamp(epoch, datetime.timezone.utc)
