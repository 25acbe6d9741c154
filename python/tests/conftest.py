import pytest

import support


@pytest.fixture(scope="session")
def generated(tmp_path_factory):
    """Generated models: (path, start year) of a small grid, a larger one, one of special
    values, and the small grid with a map resolution."""
    folder = tmp_path_factory.mktemp("generated")
    models = []
    for name, shape, seed in (("small.mp", (6, 5, 12), 7), ("grid.mp", (30, 20, 40), 11)):
        path = folder / name
        status, _, err = support.run("GenerateMP", path, *shape, seed)
        assert status == 0, err
        models.append((path, 1950))
    # Values the reader takes as they are: NaN, infinities, negative zero, tiny and negative.
    special = folder / "special.mp"
    special.write_text("Special values\nPop A,1,2\nPop B,3,4\nPop C,-5,6.5\nMigration\n"
                       "Pop. ALL\n10\n20\n30\n40\nPop. 1\nnan\ninf\n-0 0\n12\n"
                       "Pop. 2\n1e-5\n-7 x\n12.5 3\n-inf\nPop. 3\n00\n40\n0.25\n1e300\n")
    models.append((special, 1950))
    # A map resolution, for scale="resolution".
    resolution = folder / "resolution.mp"
    lines = (folder / "small.mp").read_text().splitlines(keepends=True)
    resolution.write_text("".join([lines[0], "0.5 km\n", *lines[1:]]))
    models.append((resolution, 1950))
    return models


@pytest.fixture(scope="session")
def shared_example():
    if not support.SHARED_EXAMPLE.is_file():
        pytest.skip(f"the shared example model {support.SHARED_EXAMPLE} is absent")
    return support.SHARED_EXAMPLE


@pytest.fixture
def write_mp(tmp_path):
    """Writes MP text (str or bytes) to a file and returns its path."""
    count = 0

    def write(text, name=None):
        nonlocal count
        count += 1
        path = tmp_path / (name or f"model{count}.mp")
        path.write_bytes(text.encode() if isinstance(text, str) else text)
        return path

    return write
