"""Every failure is a Python exception: MPFileError with RangeMetrics's message for a bad file,
OSError subclasses for a file that cannot be opened, ValueError naming a bad option."""

import errno
import os
import re
import shutil
import subprocess
import sys
import textwrap

import pytest

import rangelib
import support

# Value lines of fewer than two characters are no time step: values here have two or more.
ENDS_EARLY = "Pop A,1,2\nMigration\nPop. ALL\n10\n20\nPop. 1\n50\n"
UNKNOWN_PATCH = "Pop A,1,2\nPop B,3,4\nMigration\nPop. ALL\n10\nPop. 7\n10\nPop. 1\n20\n"
MISSING_BLOCK = ("Pop A,1,2\nPop B,3,4\nPop C,5,6\nMigration\nPop. ALL\n10\n20\n"
                 "Pop. 1\n10\n20\nPop. 1\n11\n21\nPop. 3\n0 0\n50\n")
NO_RESULTS = "Pop A,1,2\nPop B,3,4\nMigration\n"
TWO_STEPS = "Pop A,1,2\nMigration\nPop. ALL\n10\n20\nPop. 1\n30\n40\n"


def rangemetrics_message(path, start):
    status, out, err = support.run("RangeMetrics", path, start)
    assert status == 2 and out == "", (status, out, err)
    return err.rstrip("\n")


@pytest.mark.parametrize("text, start", [
    (ENDS_EARLY, 2000),                  # a truncated results section
    (UNKNOWN_PATCH, 2000),               # a block naming a patch the list does not give
    (TWO_STEPS, 2147483647),             # the last year beyond the 32-bit range
], ids=["ends-early", "unknown-patch", "last-year-too-large"])
def test_files_the_reader_refuses(write_mp, text, start):
    path = write_mp(text)
    expected = rangemetrics_message(path, start)
    for call in (lambda: rangelib.read_mp(path, start), lambda: rangelib.range_table(path, start),
                 lambda: rangelib.occupied(path, start)):
        with pytest.raises(rangelib.MPFileError) as raised:
            call()
        assert str(raised.value) == expected
        assert isinstance(raised.value, ValueError)


@pytest.mark.parametrize("text, reason", [
    (MISSING_BLOCK, 'patch "Pop B" has no abundance for 2000 (its results block is missing or '
                    'repeated)'),
    (NO_RESULTS, "the file holds no simulation results"),
], ids=["missing-block", "no-results"])
def test_files_that_load_but_give_no_table(write_mp, text, reason):
    path = write_mp(text)
    expected = f'"{path}": {reason}'
    assert rangemetrics_message(path, 2000) == expected
    model = rangelib.read_mp(path, 2000)  # loads: the tables refuse it
    for call in (lambda: rangelib.range_table(model), lambda: rangelib.occupied(model),
                 lambda: rangelib.range_table(path, 2000, columns=["year"])):
        with pytest.raises(rangelib.MPFileError) as raised:
            call()
        assert str(raised.value) == expected


def test_files_that_cannot_be_opened(tmp_path):
    missing = tmp_path / "absent.mp"
    for path, kind, number in ((missing, FileNotFoundError, errno.ENOENT),
                               (tmp_path, IsADirectoryError, errno.EISDIR)):
        for call in (lambda: rangelib.read_mp(path, 2000), lambda: rangelib.range_table(path, 2000)):
            with pytest.raises(kind) as raised:
                call()
            assert raised.value.errno == number and raised.value.filename == str(path)


def test_an_unreadable_file_is_a_permission_error(tmp_path):
    # Root reads any file: the check runs as nobody when the system lets it.
    path = tmp_path / "secret.mp"
    shutil.copy(support.EXAMPLE, path)
    path.chmod(0)
    tmp_path.chmod(0o755)
    script = ("import rangelib, sys\ntry:\n    rangelib.read_mp(sys.argv[1], 2000)\n"
              "except PermissionError as e:\n    print(e.errno, e.filename)\n")
    command = [sys.executable, "-c", script, str(path)]
    if os.geteuid() == 0:
        if shutil.which("setpriv") is None:
            pytest.skip("running as root without setpriv to run the check as nobody")
        command = ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", *command]
    done = subprocess.run(command, capture_output=True, text=True, timeout=120)
    if done.returncode != 0 and "rangelib" in done.stderr and "No module" in done.stderr:
        pytest.skip("nobody cannot import rangelib from where it is installed")
    assert done.stdout == f"{errno.EACCES} {path}\n", done.stderr


@pytest.mark.parametrize("options, name", [
    ({"axis": "Z"}, "axis"),
    ({"proportion": 0}, "proportion"),
    ({"proportion": 1.5}, "proportion"),
    ({"proportion": float("nan")}, "proportion"),
    ({"clean": 0}, "clean"),
    ({"clean": 2.5}, "clean"),
    ({"smooth": "gaussian"}, "smooth"),
    ({"window": 0}, "window"),
    ({"window": True}, "window"),
    ({"alpha": 1.01}, "alpha"),
    ({"scale": 0}, "scale"),
    ({"scale": "km"}, "scale"),
    ({"columns": ["year", "area"]}, "columns"),
    ({"columns": "year,year"}, "columns"),
    ({"columns": []}, "columns"),
    ({"missing": "none"}, "missing"),
])
def test_bad_options_name_the_option(options, name):
    with pytest.raises(ValueError, match=f"^{name}: "):
        rangelib.range_table(support.EXAMPLE, 2000, **options)
    with pytest.raises(ValueError, match=f"^{name}: "):
        rangelib.range_tables([support.EXAMPLE], 2000, **options)


@pytest.mark.parametrize("options, cli", [
    ({"axis": "z"}, ["--axis", "z"]),
    ({"proportion": 2}, ["--proportion", "2"]),
    ({"proportion": 0.0}, ["--proportion", "0.0"]),
    ({"clean": 0}, ["--clean", "0"]),
    ({"smooth": "cubic"}, ["--smooth", "cubic"]),
    ({"smooth": "mean", "window": 0}, ["--smooth", "mean", "--window", "0"]),
    ({"smooth": "exponential", "alpha": 2}, ["--smooth", "exponential", "--alpha", "2"]),
    ({"scale": 0}, ["--scale", "0"]),
    ({"scale": -2}, ["--scale", "-2"]),
    ({"columns": "year,total,year"}, ["--columns", "year,total,year"]),
], ids=lambda value: " ".join(value) if isinstance(value, list) else None)
def test_bad_options_have_the_reasons_of_rangemetrics(options, cli):
    # The reasons are the library's: RangeMetrics prints "RangeMetrics: --<name>: <reason>".
    status, out, err = support.run("RangeMetrics", support.EXAMPLE, 2000, *cli)
    assert status == 1, err
    expected = err.splitlines()[0].removeprefix("RangeMetrics: --")
    with pytest.raises(ValueError) as raised:
        rangelib.range_table(support.EXAMPLE, 2000, **options)
    assert str(raised.value) == expected


def test_window_and_alpha_only_with_their_smoothings():
    for options, message in (
            ({"window": 3}, 'window: applies only to smooth="median" or "mean"'),
            ({"smooth": "exponential", "window": 3},
             'window: applies only to smooth="median" or "mean"'),
            ({"alpha": 0.5}, 'alpha: applies only to smooth="exponential"'),
            ({"smooth": "MEDIAN", "alpha": 0.5}, 'alpha: applies only to smooth="exponential"')):
        with pytest.raises(ValueError) as raised:
            rangelib.range_table(support.EXAMPLE, 2000, **options)
        assert str(raised.value) == message
    # With their smoothings they are taken, in any case of the name.
    rangelib.range_table(support.EXAMPLE, 2000, smooth="Mean", window=3)
    rangelib.range_table(support.EXAMPLE, 2000, smooth="exponential", alpha=0.5)


def test_bad_start_years_and_sources(write_mp):
    for year, message in ((2**31, "The start year 2147483648 lies outside the range of years, "
                                  "-2147483648 to 2147483647"),
                          (-(2**31) - 1, "The start year -2147483649 lies outside the range of "
                                         "years, -2147483648 to 2147483647"),
                          (2000.5, "start_year: 2000.5 is not a whole number"),
                          ("2000", "start_year: '2000' is not a whole number"),
                          (None, "start_year: None is not a whole number")):
        with pytest.raises(ValueError) as raised:
            rangelib.read_mp(support.EXAMPLE, year)
        assert str(raised.value) == message
    # A whole number is a start year, of whatever type.
    assert rangelib.read_mp(support.EXAMPLE, 2000.0).start_year == 2000
    model = rangelib.read_mp(support.EXAMPLE, 2000)
    with pytest.raises(ValueError, match="^start_year: "):
        rangelib.range_table(model, 2000)
    with pytest.raises(ValueError, match="^start_year: "):
        rangelib.occupied(support.EXAMPLE)
    with pytest.raises(TypeError):
        rangelib.read_mp(42, 2000)
    with pytest.raises(ValueError, match="^path: "):
        rangelib.read_mp(str(support.EXAMPLE) + "\0.txt", 2000)
    with pytest.raises(TypeError, match="pickled"):
        import pickle
        pickle.dumps(model)


def test_the_interpreter_survives_the_fuzz_inputs(tmp_path):
    # Every input that ever found a fault in the reader, and the fuzz seeds, through every
    # function, in a child interpreter: a crash shows as its exit status.
    inputs = sorted((support.FUZZ / "regressions").iterdir()) + sorted(
        (support.FUZZ / "seeds").iterdir())
    assert inputs
    script = textwrap.dedent("""
        import struct, sys, rangelib

        def run(target, start):
            calls = (
                lambda: rangelib.read_mp(target, start).abundance,
                lambda: rangelib.read_mp(target, start).patches,
                lambda: rangelib.range_table(target, start),
                lambda: rangelib.range_table(target, start, smooth="median", clean=2, axis="X"),
                lambda: rangelib.occupied(target, start),
            )
            for call in calls:
                try:
                    call()
                except (rangelib.MPFileError, OSError):
                    pass

        for source, target in zip(sys.argv[1::2], sys.argv[2::2]):
            data = open(source, "rb").read()
            # As the fuzz targets read it (the first four bytes give the start year), and whole.
            if len(data) >= 4:
                year = struct.unpack("<i", data[:4])[0]
                cases = [(data[4:], year), (data, 2000)]
            else:
                cases = [(data, 2000)]
            for text, start in cases:
                open(target, "wb").write(text)
                run(target, start)
        print("survived")
    """)
    arguments = []
    for number, source in enumerate(inputs):
        arguments += [str(source), str(tmp_path / f"input{number}.mp")]
    done = subprocess.run([sys.executable, "-c", script, *arguments], capture_output=True,
                          text=True, timeout=600)
    assert done.returncode == 0 and done.stdout == "survived\n", done.stderr


def write_large_model(path, patches=4000, steps=5000):
    """20 million values (160 MB once read) in 60 MB of text."""
    block = "10\n" * steps
    with open(path, "w") as out:
        out.write("Metapopulation input file (5.1)\nToo large for the limit\n1.0\n")
        out.write("".join(f"Pop {p},{p % 64},{p // 64}\n" for p in range(1, patches + 1)))
        out.write("Migration\nPop. ALL\n" + block)
        for p in range(1, patches + 1):
            out.write(f"Pop. {p}\n{block}")


@pytest.mark.skipif(not sys.platform.startswith("linux"), reason="needs /proc and RLIMIT_AS")
def test_a_file_too_large_for_the_memory_is_a_memory_error(tmp_path):
    # In a child interpreter whose address space is limited to 32 MB more than it holds once the
    # package is imported: the model needs some 160 MB. One arena of the C library's allocator,
    # so that where the limit is met does not depend on the threads' timing.
    path = tmp_path / "large.mp"
    write_large_model(path)
    script = textwrap.dedent("""
        import resource, sys, rangelib

        held = next(int(line.split()[1]) for line in open("/proc/self/status")
                    if line.startswith("VmSize:"))
        hard = resource.getrlimit(resource.RLIMIT_AS)[1]
        resource.setrlimit(resource.RLIMIT_AS, ((held + (32 << 10)) << 10, hard))
        for call in (lambda: rangelib.read_mp(sys.argv[1], 2000),
                     lambda: rangelib.range_table(sys.argv[1], 2000)):
            try:
                call()
                print("read")
            except MemoryError as error:
                print(error)
    """)
    done = subprocess.run([sys.executable, "-c", script, str(path)], capture_output=True,
                          text=True, timeout=300, env={**os.environ, "MALLOC_ARENA_MAX": "1"})
    assert done.returncode == 0, done.stderr
    lines = done.stdout.splitlines()
    assert len(lines) == 2, done.stdout
    for line in lines:
        assert re.fullmatch(re.escape(f'"{path}": not enough memory to read the file (it needs '
                                      'about ') + r"1[5-9]0 MB\)", line), line


def test_the_extension_checks_its_own_arguments():
    # The extension hands the library every option it is given, as the Python layer converts
    # them: a direct call is refused for the same reasons.
    from rangelib import _core

    model = _core.load(os.fsencode(support.EXAMPLE), ("number", 2000.0, "2000"))
    for options, message in (
            ([("axis", "text", b"Q", "'Q'")], "axis: Q not in {X,Y}"),
            ([("proportion", "number", 0.0, "0.0")], "proportion: 0.0 lies outside (0, 1]"),
            ([("alpha", "number", float("nan"), "nan")], "alpha: nan is not a decimal number"),
            ([("columns", "texts", [b"area"], "['area']")],
             "columns: 'area' is no column; the columns are " + ",".join(rangelib.EVERY_COLUMN)),
            ([("cell_length", "number", 1.0, "1.0")], "cell_length requires georef"),
            ([("georef", "text", b"r.tif", "'r.tif'"), ("cell_length", "number", 1.0, "1.0"),
              ("scale", "number", 2.0, "2.0")], "scale excludes georef"),
            ([("colour", "text", b"red", "'red'")],
             "colour: no such option; the options are axis, proportion, clean, smooth, window, "
             "alpha, scale, georef, cell_length, thresholds, columns, baseline, "
             "generation_length, assessment_year")):
        with pytest.raises(ValueError) as raised:
            _core.range_table(model, options)
        assert str(raised.value) == message
    with pytest.raises(ValueError, match="applies only to range_table"):
        _core.layers(model, [("columns", "texts", [b"year"], "['year']")])
    with pytest.raises(ValueError):
        _core.occupied(model, [("scale", "number", -1.0, "-1.0")])
    for year in (2**31, -(2**31) - 1):
        with pytest.raises(ValueError):
            _core.load(os.fsencode(support.EXAMPLE), ("number", float(year), str(year)))
    with pytest.raises(ValueError):
        _core.load(b"a\0b", ("number", 2000.0, "2000"))


def test_options_that_do_not_apply_are_refused_by_name():
    # Every function takes the options of RangeMetrics by name; the library refuses those that do
    # not apply to its table, as RangeMetrics refuses them for --table.
    for call, message in (
            (lambda: rangelib.occupied(support.EXAMPLE, 2000, smooth="mean"),
             "smooth: applies only to range_table()"),
            (lambda: rangelib.summary(support.EXAMPLE, 2000, columns="year"),
             "columns: applies only to range_table()"),
            (lambda: rangelib.range_table(support.EXAMPLE, 2000, thresholds=[1]),
             "thresholds: applies only to risk_curves()"),
            (lambda: rangelib.layers(support.EXAMPLE, 2000, columns="year"),
             "columns: applies only to range_table()"),
            (lambda: rangelib.range_table(support.EXAMPLE, 2000, colour="red"),
             "colour: no such option; the options are axis, proportion, clean, smooth, window, "
             "alpha, scale, georef, cell_length, thresholds, columns, baseline, "
             "generation_length, assessment_year")):
        with pytest.raises(ValueError) as raised:
            call()
        assert str(raised.value) == message
