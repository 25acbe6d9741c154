import pytest

import support


@pytest.fixture(scope="session")
def generated(tmp_path_factory):
    """Generated models: (path, start year) of a small grid and of a larger one."""
    folder = tmp_path_factory.mktemp("generated")
    models = []
    for name, shape, seed in (("small.mp", (6, 5, 12), 7), ("grid.mp", (30, 20, 40), 11)):
        path = folder / name
        status, _, err = support.run("GenerateMP", path, *shape, seed)
        assert status == 0, err
        models.append((path, 1950))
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
