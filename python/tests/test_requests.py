"""The table of bad requests (tests/fixtures/bad_requests.tsv), which RangeMetrics and the R
package run too: each raises ValueError with the reason the table gives, the options named as
Python names them, the same reason RangeMetrics prints."""

import re

import pytest

import rangelib
import support

TABLE = support.ROOT / "tests" / "fixtures" / "bad_requests.tsv"
FUNCTIONS = {"years": rangelib.range_table, "patches": rangelib.occupied,
             "summary": rangelib.summary, "risk": rangelib.risk_curves,
             "crossings": rangelib.crossings, "redlist": rangelib.red_list}
TABLE_FUNCTIONS = {"years": "range_table()", "patches": "occupied()", "summary": "summary()",
                   "risk": "risk_curves()", "crossings": "crossings()",
                   "comparison": "compare()", "differences": "differences()",
                   "redlist": "red_list()"}


def bad_requests():
    lines = [line for line in TABLE.read_text(encoding="utf-8").splitlines()
             if line and not line.startswith("#")]
    for line in lines[1:]:
        table, options, message = line.split("\t")
        yield pytest.param(table, options.split(), message, id=f"{table} {options}")


def value_of(text):
    """A value of the table as Python gives it: a number when it reads as one, else the text."""
    for kind in (int, float):
        try:
            return kind(text)
        except ValueError:
            pass
    return text


def python_spelling(message):
    def spell(match):
        name, values = match.group(1), match.group(3)
        if values is None:
            return name
        if name == "table":
            return " and ".join(TABLE_FUNCTIONS[value] for value in values.split("|"))
        return f"{name}=" + " or ".join(f'"{value}"' for value in values.split("|"))
    return re.sub(r"\{([a-z_]+)(=([a-z|]+))?\}", spell, message)


@pytest.mark.parametrize("table, options, message", bad_requests())
def test_bad_requests_have_rangemetricss_reasons(tmp_path, table, options, message):
    given = dict(option.split("=", 1) for option in options)
    start = value_of(given.pop("start", "2000"))
    keywords = {name: str(tmp_path / value) if value == "in.tif" else value_of(value)
                for name, value in given.items()}
    with pytest.raises(ValueError) as raised:
        FUNCTIONS[table](support.EXAMPLE, start, **keywords)
    assert str(raised.value) == python_spelling(message)
    if table == "years":
        with pytest.raises(ValueError) as raised:
            rangelib.range_tables([support.EXAMPLE], start, **keywords)
        assert str(raised.value) == python_spelling(message)
