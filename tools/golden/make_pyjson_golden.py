#!/usr/bin/env python3
"""Writes tests/data/pyjson_golden.json: inputs and the exact text Python gives for them.

The C++ JSON writer/reader and number helpers are tested against this table. Run once with
python3 (standard library only) and commit the result; rerun only when adding cases:

    python3 tools/golden/make_pyjson_golden.py

Floats are given as float.hex() text so the tests read them without any decimal parsing.
"""
import json
import math
import pathlib
import random
import statistics
import sys

OUT = pathlib.Path(__file__).resolve().parents[2] / "tests" / "data" / "pyjson_golden.json"


def fx(x):
    """A float as exact text: float.hex() for finite values, else nan/inf/-inf."""
    if math.isnan(x):
        return "nan"
    if math.isinf(x):
        return "inf" if x > 0 else "-inf"
    return x.hex()


def sample_floats():
    rng = random.Random(20240601)
    values = [
        0.0, -0.0, 1.0, -1.5, 0.1, 0.2, 0.3, 1 / 3, 2 / 3, 1e-05, 1e-4, 0.001, 1e-7, 2.5e-5,
        1e15, 1e16, 1e17, 1e21, 1e22, 1e100, 1.5e300, 123456789012345680.0, 9999999999999998.0,
        1234567890123456.7, 12345678.9, 123.456, 100.0, 2.0 ** 53, 2.0 ** 53 + 2, 2.0 ** -1022,
        5e-324, 1.7976931348623157e308, -1.7976931348623157e308, 2.675, 0.125, 76.5, 1.005,
        0.00001234, 0.0001234, math.pi, -math.e, float("nan"), float("inf"), float("-inf"),
    ]
    for _ in range(120):
        values.append(rng.uniform(-1, 1) * 10.0 ** rng.randint(-12, 25))
    for _ in range(30):
        values.append(round(rng.uniform(0, 2000), rng.randint(0, 4)))
    return values


def float_repr_table():
    return [[fx(x), repr(x)] for x in sample_floats()]


def round_table():
    cases = [
        (2.675, 2), (0.125, 2), (0.375, 2), (1.005, 2), (76.5, None), (38.5, None), (0.5, None),
        (1.5, None), (-2.5, None), (2.5, None), (-0.5, None), (1234.5678, -2), (250.0, -2),
        (250.3, -2), (150.0, -2), (-40.0, -2), (-0.001, 2), (0.0001, 2), (2.5, 0), (-0.5, 0),
        (5e-324, 2), (1e300, -299), (123.456, 5), (1e16 + 2, -1), (0.5, 1), (15.0, -1), (25.0, -1),
        (-35.0, -1), (99.5, -2), (1e-320, 323), (12.3456, 400), (12.3, -400), (-12.3, -400),
        (float("nan"), 2), (float("inf"), 1), (float("-inf"), -1), (0.0, 3), (-0.0, 3),
    ]
    rng = random.Random(7)
    for _ in range(80):
        cases.append((rng.uniform(-1000, 1000), rng.randint(-3, 5)))
    for _ in range(40):
        # Decimal halves stored in binary: the exact binary value decides, as in Python.
        places = rng.randint(1, 4)
        cases.append((rng.randint(0, 10 ** 6) / 10 ** places + 5 / 10 ** (places + 1), places))
    for _ in range(20):
        cases.append((rng.randint(-10 ** 6, 10 ** 6) + 0.5, None))
    rows = []
    for x, n in cases:
        if n is None:
            rows.append([fx(x), None, round(x)])
        else:
            rows.append([fx(x), n, repr(round(x, n))])
    return rows


def format_g_table():
    values = [0.0001, 0.00001, 123456.0, 1234567.0, 1e16, 0.1, 2.5, 1.5, 0.5, 100.0, -0.0, 1e-300, 5e-324,
              1.7976931348623157e308, 3.14159265358979, 12.0, 0.000123456789, float("nan"), float("inf"),
              float("-inf"), 999999.5, 9999995.0, 0.00009999995]
    rows = []
    for x in values:
        rows.append([fx(x), None, "%g" % x])
        for p in (0, 1, 2, 3, 10, 17):
            rows.append([fx(x), p, "%.*g" % (p, x)])
    rng = random.Random(11)
    for _ in range(40):
        x = rng.uniform(-1, 1) * 10.0 ** rng.randint(-8, 20)
        p = rng.randint(1, 12)
        rows.append([fx(x), p, "%.*g" % (p, x)])
    return rows


def format_fixed_table():
    cases = [(2.675, 2), (0.125, 2), (0.375, 2), (1e300, 2), (-0.0, 1), (0.5, 0), (1.5, 0), (2.5, 0),
             (5e-324, 330), (123.456, 0), (-0.004, 2), (1e22, 1), (float("nan"), 2), (float("inf"), 1),
             (float("-inf"), 3), (0.1, 20), (99.995, 2), (1.0 / 3, 6)]
    rng = random.Random(13)
    for _ in range(40):
        cases.append((rng.uniform(-1, 1) * 10.0 ** rng.randint(-6, 12), rng.randint(0, 8)))
    return [[fx(x), n, "%.*f" % (n, x)] for x, n in cases]


def stats_table():
    lists = [
        [1.5, 2.5, 2.5, 2.75, 3.25, 4.75], [1.0], [3.0, 1.0, 2.0], [4.0, 1.0, 3.0, 2.0], [0.1, 0.1, 0.1],
        [0.1, 0.2, 0.3], [-5.0, 5.0], [1e308, -1e308, 1e308], [1e-300, 3e-300], [0.0, 0.0],
        [1e16, 1.0, -1e16, 3.0], [2.0 ** 53, 2.0 ** 53 + 2, 1.0],
        # Subnormal result: a single rounding of the exact root (rounding twice gives ...623e-311).
        [float.fromhex(h) for h in ("-0x0.01052da3090a2p-1022", "0x0.00a4baf9d19a2p-1022",
                                    "-0x0.00fdfa0fcd6fdp-1022", "0x0.007cd8495b8edp-1022")],
    ]
    rng = random.Random(17)
    for _ in range(20):
        lists.append([rng.uniform(-100, 100) for _ in range(rng.randint(1, 15))])
    for _ in range(5):
        lists.append([float(rng.randint(0, 255)) for _ in range(rng.randint(2, 40))])
    rows = []
    for values in lists:
        rows.append({
            "values": [fx(v) for v in values],
            "median": repr(float(statistics.median(values))),
            "median_high": repr(float(statistics.median_high(values))),
            "pstdev": repr(statistics.pstdev(values)),
        })
    return rows


DUMP_STRINGS = [
    "", "plain", 'quote " and backslash \\', "slash / stays", "\n\r\t\b\f", "\x00\x01\x1f", "\x7f", "\x80",
    "é", "Привет, мир", "\u2028\u2029", "\U0001F600", "a\U0010FFFFz", "\ufeff", "\uffff", "日本語", "\u07ff\u0800",
    "mixed ünï \U0001F3A3 \x1b[0m",
]


def dump_values():
    return [
        None, True, False, 0, -1, 2 ** 53 + 1, 2 ** 63 - 1, -2 ** 63, 2 ** 64 - 1, 0.1, -0.0, 1e16, 1e-05,
        float("nan"), float("inf"), float("-inf"), [], {}, [[]], {"a": {}}, [1, 2.0, "x", None, True],
        {"b": 1, "a": [1, {"c": {}}], "é": "ü", "": 0, "😀": [1.5e300, 5e-324]},
        {"z": [], "y": {}, "Z": 1, "\uffff": 2, "\U0001F600": 3, "é": 4},
        {"nested": {"list": [{"k": "v"}, [0.5, -2]], "empty": ""}},
    ]


def dumps_table():
    rows = []
    for value in dump_values():
        rows.append({
            "text": json.dumps(value),
            "default": json.dumps(value),
            "compact": json.dumps(value, separators=(",", ":")),
            "raw": json.dumps(value, ensure_ascii=False),
            "sorted": json.dumps(value, sort_keys=True),
        })
    return rows


def python_loads(raw):
    """(True, canonical dumps) or (False, error text) for UTF-8 bytes, as json.loads of the decoded str."""
    try:
        text = raw.decode("utf-8")
    except UnicodeDecodeError as error:
        return False, "UnicodeDecodeError: " + str(error)
    try:
        return True, json.dumps(json.loads(text))
    except json.JSONDecodeError as error:
        return False, str(error)
    except RecursionError as error:
        return False, "RecursionError: " + str(error)


def case_input(raw):
    try:
        return {"text": raw.decode("utf-8")}
    except UnicodeDecodeError:
        return {"hex": raw.hex()}


LOADS_GOOD = [
    ' \t\n\r{"a": 1} \n', "[1, 1.0, 1e2, 1E-2, -0, -0.0, 0.5e1, 1E+2]", "NaN", "-Infinity", "Infinity",
    "[NaN, Infinity, -Infinity]", '{"a": 1, "b": 2, "a": 3}', '"\\ud83d\\ude00"', '"\\u00e9\\/\\"\\\\"',
    '"\\uD83D\\uDE00\\u00E9"', '"\u2028 Привет \U0001F600"', "9007199254740993", "-9223372036854775808",
    "9223372036854775807", "18446744073709551615", "1e400", "-1e400", "-1e-400", "0.1", "1.7976931348623157e308",
    "5e-324", "2.4703282292062328e-324", "123456789012345678901234567890.0", "1" + "0" * 400 + ".5",
    "0." + "0" * 400 + "1", '{"a":{"b":[{}]}}', '""', '"\\u0000\\b\\f\\n\\r\\t"', "true", " null ", "false",
    "[]", "{}", "[ ]", "{ }", '{"x" : [ 1 , 2 ] }', '"\x7f"',
    "{" + ", ".join('"k%d": %d' % (i % 23, i) for i in range(60)) + "}",
]

# Refused by Python and by us.
LOADS_BAD = [
    b"", b" ", b"[1,]", b'{"a":1,}', b"[1 2]", b'{"a" 1}', b"{a: 1}", b"1 2", b"[1]x", b"nul", b"nan", b"+1",
    b"01", b"1.", b".5", b"1e", b"-", b"-a", b'"abc', b'"a\x01b"', b'"tab\there"', b'"\\x"', b'"\\u12"',
    b'"\\u12g4"', b'"\\', b"'a'", b"[", b"{", b'{"a":', b'{"a"', b"-infinity", b"NaNa", b"Infinityx", b"[1,,2]",
    b'"\\ud83d\\u12x4"', b'"\\ud83d\\ude0', b'"\\ud83d\\', b"\xef\xbb\xbf[]", b"\x00", b"[\n1,\n]", b"tru", b'{"a": 1 "b": 2}', b"[-]",
    b'"\xff"', b'"\xc3"', b'"\xed\xa0\x80"', b'"\xc0\xaf"', b'"\xf4\x90\x80\x80"', b"[1]\xff",
]

# Python accepts these, we refuse them: a lone surrogate has no UTF-8 form, integers must fit
# 64 bits. (Nesting deeper than 512 levels is refused too; the C++ tests build those texts.)
LOADS_REFUSED_ONLY_HERE = [
    b'"\\ud800"', b'"\\udc00"', b'"\\ud83d\\u0041"', b'"x\\ud83d"', b"18446744073709551616",
    b"-9223372036854775809",
]


def loads_tables():
    good = []
    for text in LOADS_GOOD:
        ok, canonical = python_loads(text.encode("utf-8"))
        assert ok, (text, canonical)
        good.append([text, canonical])
    bad = []
    for raw in LOADS_BAD:
        ok, message = python_loads(raw)
        assert not ok, raw
        row = case_input(raw)
        row["python"] = message
        bad.append(row)
    for raw in LOADS_REFUSED_ONLY_HERE:
        ok, canonical = python_loads(raw)
        assert ok, raw
        row = case_input(raw)
        row["python"] = None
        bad.append(row)
    return good, bad


def layout(table):
    """One table row per line, so a review or a diff shows single cases."""
    parts = []
    for key, rows in table.items():
        if isinstance(rows, list):
            body = ",\n".join("  " + json.dumps(row) for row in rows)
            parts.append(" %s: [\n%s\n ]" % (json.dumps(key), body))
        else:
            parts.append(" %s: %s" % (json.dumps(key), json.dumps(rows)))
    return "{\n" + ",\n".join(parts) + "\n}\n"


def main():
    good, bad = loads_tables()
    table = {
        "generated_by": "tools/golden/make_pyjson_golden.py with Python %d.%d.%d" % sys.version_info[:3],
        "float_repr": float_repr_table(),
        "round": round_table(),
        "format_g": format_g_table(),
        "format_fixed": format_fixed_table(),
        "stats": stats_table(),
        "dump_strings": [[s, json.dumps(s), json.dumps(s, ensure_ascii=False)] for s in DUMP_STRINGS],
        "dumps": dumps_table(),
        "loads_good": good,
        "loads_bad": bad,
    }
    OUT.parent.mkdir(parents=True, exist_ok=True)
    OUT.write_text(layout(table), encoding="utf-8")
    print("wrote", OUT)


if __name__ == "__main__":
    main()
