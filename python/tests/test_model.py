"""read_mp: the years, patches and abundances of a model, as SiftOccupied sees them."""

import math
import os
import threading

import numpy as np
import pytest

import rangelib
import support


def listing_of_model(model):
    """SiftOccupied's listing rebuilt from the model's arrays."""
    patches = model.patches
    lines = []
    for year, row in zip(model.years, model.abundance):
        occupied = row > 0  # NaN compares false: no value, not occupied
        cells = "".join(f"{x:g},{y:g},{a:g} " for x, y, a in
                        zip(patches["x"][occupied], patches["y"][occupied], row[occupied]))
        lines.append(f"{year}:{cells}")
    return lines


def test_abundance_agrees_with_siftoccupied(generated, request):
    files = [(support.EXAMPLE, 2000), (support.FOUR_PATCHES, 1990), *generated]
    if support.SHARED_EXAMPLE.is_file():
        files.append((support.SHARED_EXAMPLE, 1))
    else:
        print(f"the shared example model {support.SHARED_EXAMPLE} is absent: not compared")
    for path, start in files:
        model = rangelib.read_mp(path, start)
        status, listing, err = support.run("SiftOccupied", path, start)
        assert status == 0, err
        assert listing_of_model(model) == listing.splitlines(), path
        assert model.abundance.shape == (len(model.years), len(model.patches))
        assert model.abundance.dtype == np.float64 and model.years.dtype == np.int32
        # Every patch holds every year: NaN only where the file writes nan.
        assert np.isnan(model.abundance).sum() == (1 if path.name == "special.mp" else 0)
        assert model.path == os.fspath(path)


def test_years_patches_and_resolution(write_mp):
    path = write_mp("header\n2.5 km\nPop2,10,20\nP10,30.5,-4\nMigration\nPop. ALL\n10\n20\n30\n"
                    "Pop. 1\n5 1\n0 0\n7 2\nPop. 2\n1 0\n2 0\n3 0\n")
    model = rangelib.read_mp(path, 1990)
    assert model.years.tolist() == [1990, 1991, 1992]
    assert model.resolution == 2.5
    # Byte order of the names: P10 before Pop2.
    assert model.patches.to_dict("list") == {"patch": ["P10", "Pop2"], "x": [30.5, 10.0],
                                             "y": [-4.0, 20.0]}
    assert model.abundance.tolist() == [[1, 5], [2, 0], [3, 7]]
    with pytest.raises(ValueError):
        model.abundance[0, 0] = 1  # the model's arrays are read-only


def test_a_patch_without_values_shows_nan(write_mp):
    # The second block names patch 1 again: patch B gets no values at all.
    path = write_mp("Pop A,1,2\nPop B,3,4\nPop C,5,6\nMigration\nPop. ALL\n10\n20\n"
                    "Pop. 1\n10\n20\nPop. 1\n11\n21\nPop. 3\n0 0\n5 0\n")
    model = rangelib.read_mp(path, 2000)
    assert model.patches["patch"].tolist() == ["Pop A", "Pop B", "Pop C"]
    abundance = model.abundance
    assert np.isnan(abundance).tolist() == [[False, True, False], [False, True, False]]
    assert abundance[:, 0].tolist() == [11, 21] and abundance[:, 2].tolist() == [0, 5]


def test_a_file_without_results_gives_a_model_without_years(write_mp):
    model = rangelib.read_mp(write_mp("Pop A,1,2\nPop B,3,4\nMigration\n"), 2000)
    assert model.years.tolist() == [] and model.abundance.shape == (0, 2)
    assert len(model.patches) == 2
    assert "no years" in repr(model)


def test_any_bytes_in_a_patch_name_survive(write_mp):
    model = rangelib.read_mp(write_mp(b"Pop\xff\xfe,1,2\nMigration\nPop. ALL\n10\nPop. 1\n40\n"), 2000)
    name = model.patches["patch"][0]
    assert os.fsencode(name) == b"Pop\xff\xfe"
    assert rangelib.occupied(model)["patch"].tolist() == [name]


def test_reading_releases_the_gil(tmp_path):
    # The file is a FIFO that a Python thread of this interpreter feeds: the read can only
    # finish when the reader lets that thread run.
    if not hasattr(os, "mkfifo"):
        pytest.skip("no FIFOs on this system")
    fifo = tmp_path / "model.mp"
    os.mkfifo(fifo)
    text = support.EXAMPLE.read_bytes()
    feeder = threading.Thread(target=fifo.write_bytes, args=(text,), daemon=True)
    feeder.start()
    model = rangelib.read_mp(fifo, 2000)
    feeder.join(10)
    assert len(model.years) == 15


def test_read_mp_takes_path_likes_and_numpy_years():
    for path in (support.EXAMPLE, str(support.EXAMPLE), os.fsencode(support.EXAMPLE)):
        model = rangelib.read_mp(path, np.int64(2000))
        assert model.years[0] == 2000 and model.start_year == 2000
        assert model.path == str(support.EXAMPLE)
    assert math.isclose(rangelib.read_mp(support.EXAMPLE, 2000).resolution, 1.0)
