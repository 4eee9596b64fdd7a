#!/usr/bin/env python3
"""Writes tests/data/text_golden.json: difflib ratios and the comparison fold of recognised text.

The C++ gestalt ratio and normalize are tested against this table. Run once with python3
(standard library only) and commit the result; rerun only when adding cases:

    python3 tools/golden/make_text_golden.py

Ratios are given as float.hex() text so the tests compare them bit for bit.
"""
import difflib
import json
import pathlib
import random
import re
import unicodedata

OUT = pathlib.Path(__file__).resolve().parents[2] / "tests" / "data" / "text_golden.json"


def normalize(value):
    text = str(value).replace("\u2116", "n")
    text = unicodedata.normalize("NFKC", text)
    text = text.casefold()
    for old, new in (("ё", "е"), ("і", "и"), ("ї", "и"), ("є", "е")):
        text = text.replace(old, new)
    for old, new in (("nq", "n"), ("n2", "n"), ("pi\u0432", "\u0440\u0438\u0432")):
        text = text.replace(old, new)
    return re.sub("[^a-zа-я0-9]", "", text)


def ratio(a, b):
    return difflib.SequenceMatcher(None, a, b).ratio()


ALIASES = ["краснопирка", "красноперка", "оселедецьатлантичний", "атлантичний",
           "атлантическаясельдь", "сельдь", "пичкур", "пескарь", "плитка", "плотва"]

OCR_LINES = ["плнка", "плитка085кг", "оселедецьатлант", "атлантическая", "пичкуг", "пескар",
             "краснопирка12кг", "красноперк", "сельд", "плотвa", "плотва", "", "кг", "rudd",
             "оселедец", "ппп"]


def ratio_cases():
    pairs = [
        ("", ""), ("", "abc"), ("abc", ""), ("abc", "abc"), ("abcd", "bcde"),
        ("kitten", "sitting"), ("котушкаголяк", "катушкаголяк"), ("кукурудза", "кукурузда"),
        ("хлиб", "хлеб"), ("abxcd", "abcd"), ("aaaa", "aa"), ("ab", "ba"), ("abab", "baba"),
        ("xyzabc", "abcxyz"), ("qabxcdq", "abycdf"), ("🐟рыба", "рыба🐟"),
        ("private Thread currentThread;", "private volatile Thread currentThread;"),
    ]
    for alias in ALIASES:
        for line in OCR_LINES:
            pairs.append((alias, line))
    rng = random.Random(20261217)
    # b of 200 code points and more: popular letters are left out of the block search.
    for length in (199, 200, 201, 250, 333, 420):
        for alphabet in ("ab", "abc", "абвгд", "aab c", "плиткаотв"):
            b = "".join(rng.choice(alphabet) for _ in range(length))
            a = "".join(rng.choice(alphabet + "xyz") for _ in range(rng.randint(0, 30)))
            pairs.append((a, b))
            pairs.append((b[:40], b))
    pairs.append(("плитка", "плитка" + "а" * 200))
    pairs.append(("плитка", "а" * 200 + "плитка"))
    pairs.append(("аааплитка", "а" * 100 + "плитка" + "б" * 100))
    # Ties between equally long blocks, short random texts.
    for _ in range(150):
        alphabet = rng.choice(["ab", "abc", "плот", "aб1"])
        a = "".join(rng.choice(alphabet) for _ in range(rng.randint(0, 12)))
        b = "".join(rng.choice(alphabet) for _ in range(rng.randint(0, 12)))
        pairs.append((a, b))
    # Folded item names against folded recognised item texts, digits removed as the item test does.
    item_pairs = [
        ("Котушка «Голяк»", "Катушка «Голяк»"), ("Кукурудза", "Кукурузда"), ("Хліб", "Хлеб"),
        ("Котушка «Струмковий бігун»", "Котушка «Струмковий 6ігун»"),
        ("Волосінь «Шнурок»", "Волосiнь «Шнyрок»"), ("Волосінь «Дешевка»", "Волосінь «Ставок»"),
        ("Шматочки пічкура", "Шматочкн пічкура"), ("Шматочки креветки", "Шматочки молюска"),
        ("Котушка «Нюхач волосіні»", "Котушка «Нюхач волосіні» " + "Опис предмета. " * 16),
        ("Грузило г", "Грузило г Вага предмета " + "ш" * 190),
    ]
    for wanted, observed in item_pairs:
        pairs.append((re.sub("[0-9]", "", normalize(wanted)), re.sub("[0-9]", "", normalize(observed))))
    return [[a, b, ratio(a, b).hex()] for a, b in pairs]


def normalize_cases():
    inputs = [
        "", "Котушка «Голяк»", "Червоні черв’яки", "Хліб", "Гачок №12", "Гачок №2", "Грузило 250г",
        "ҐАНОК", "PIВ", "Гачок N212", "Гачок NQ8", "ЁЖ Їжак Єнот Іра", "Straße", "ﬁsh ＡＢＣ １２",
        "x² ½ ™", "Оселедець\nатлантичний", "Плітка\n0,85 кг", "  Плотва  ", "ΣΑΣ ω", "nq2",
        "nnq", "n22", "pIв", "Pів", "İstanbul", "Ǆ ǅ ǆ", "ﬀ Å K", "٣٤ kg", "\u00a0\u2028x\r\ny",
        "Атлантическая сельдь", "Краснопёрка", "Пічкур", "Пескарь", "№", "№№2", "N°5",
    ]
    return [[text, normalize(text)] for text in inputs]


def main():
    table = {"ratio": ratio_cases(), "normalize": normalize_cases()}
    OUT.write_text(json.dumps(table, ensure_ascii=False, indent=1) + "\n", encoding="utf-8")


if __name__ == "__main__":
    main()
