#!/usr/bin/env python3
"""The C library's numbers against an oracle of their own, through ctypes: random numbers
rounded both ways by velmora_round and velmora_round_each, against Python's decimal module
rounding their digits, written here by the rules of velmora.h; and random texts, against a
regular expression of what a number is.

Usage: rounding_test.py LIBRARY [--seed SEED] [--numbers COUNT]
"""
import argparse
import ctypes
import decimal
import random
import re
import sys
import time

LARGEST_EXPONENT = 10**18 - 1
NOT_A_NUMBER, BAD_FIGURES, OUT_OF_RANGE = -1, -2, -3
TIES_TO_EVEN = 1

# Sign, integer digits, point, fraction digits, exponent letter, exponent: ASCII digits only.
NUMBER = re.compile(rb"([+-]?)([0-9]*)(\.?)([0-9]*)(?:([eE])([+-]?[0-9]+))?")


def read(text):
    """The parts of `text` as a number, or None when it is not one."""
    match = NUMBER.fullmatch(text)
    if match is None or not (match[2] or match[4]):
        return None
    return match


def written(sign, digits, place, letter):
    """The text of `digits` (the figures kept, the last at 10^place), as velmora.h says it is
    written, or OUT_OF_RANGE."""
    figures = len(digits)
    if letter or (place > 0 and digits[-1] == "0"):
        exponent = place + figures - 1
        if abs(exponent) > LARGEST_EXPONENT:
            return OUT_OF_RANGE
        mantissa = digits[0] + ("." + digits[1:] if figures > 1 else "")
        return f"{sign}{mantissa}{letter or 'e'}{exponent}".encode()
    if place < 0:
        whole = figures + place  # how many figures lie at the ones or above
        if whole > 0:
            return f"{sign}{digits[:whole]}.{digits[whole:]}".encode()
        return f"{sign}0.{'0' * -whole}{digits}".encode()
    if place == 0:
        return f"{sign}{digits}{'.' if digits[-1] == '0' else ''}".encode()
    return f"{sign}{digits}{'0' * place}".encode()


def expected_rounding(text, figures, even):
    """What rounding `text` to `figures` figures gives: its text or an error."""
    if figures < 1 or figures > LARGEST_EXPONENT:
        return BAD_FIGURES
    match = read(text)
    if match is None:
        return NOT_A_NUMBER
    sign, integer, _, fraction, letter, exponent = (
        part.decode() if part is not None else "" for part in match.groups())
    exponent = int(exponent) if letter else 0
    if abs(exponent) > LARGEST_EXPONENT:
        return OUT_OF_RANGE
    coefficient = decimal.Decimal(integer + fraction)
    if coefficient == 0:
        return text
    # The digits as one whole number, rounded by decimal to `figures` digits; the power of
    # ten of its last digit kept apart, so that no exponent limit of decimal's applies.
    context = decimal.Context(prec=figures, Emax=decimal.MAX_EMAX, Emin=decimal.MIN_EMIN,
                              rounding=decimal.ROUND_HALF_EVEN if even else decimal.ROUND_HALF_UP)
    _, digits, shift = context.plus(coefficient).as_tuple()
    digits = "".join(map(str, digits))
    place = exponent - len(fraction) + shift
    if len(digits) < figures:
        place -= figures - len(digits)
        digits += "0" * (figures - len(digits))
    return written(sign, digits, place, letter)


class Library:
    def __init__(self, path):
        self.library = ctypes.CDLL(path)
        self.library.velmora_round.restype = ctypes.c_int64
        self.library.velmora_round.argtypes = [ctypes.c_char_p, ctypes.c_size_t, ctypes.c_int64,
                                               ctypes.c_uint, ctypes.c_char_p, ctypes.c_size_t]
        self.library.velmora_round_each.restype = ctypes.c_int64
        self.library.velmora_round_each.argtypes = [
            ctypes.POINTER(ctypes.c_char_p), ctypes.POINTER(ctypes.c_size_t), ctypes.c_size_t,
            ctypes.c_int64, ctypes.c_uint, ctypes.c_char_p, ctypes.c_size_t,
            ctypes.POINTER(ctypes.c_int64)]
        for name in ("velmora_count_number", "velmora_count"):
            getattr(self.library, name).restype = ctypes.c_int32
            getattr(self.library, name).argtypes = [ctypes.c_char_p, ctypes.c_size_t]
        self.room = ctypes.create_string_buffer(1 << 16)

    def round(self, text, figures, flags):
        length = self.library.velmora_round(text, len(text), figures, flags, self.room,
                                            len(self.room))
        if length > len(self.room):
            self.room = ctypes.create_string_buffer(length)
            length = self.library.velmora_round(text, len(text), figures, flags, self.room,
                                                len(self.room))
        return length if length < 0 else self.room.raw[:length]

    def round_each(self, texts, figures, flags):
        """Each text's result, from one call with room for them all."""
        count = len(texts)
        numbers = (ctypes.c_char_p * count)(*texts)
        lengths = (ctypes.c_size_t * count)(*map(len, texts))
        results = (ctypes.c_int64 * count)()
        total = self.library.velmora_round_each(numbers, lengths, count, figures, flags, None, 0,
                                                results)
        if total < 0:
            return [total] * count
        room = ctypes.create_string_buffer(max(total, 1))
        self.library.velmora_round_each(numbers, lengths, count, figures, flags, room, total,
                                        results)
        answers, at = [], 0
        for result in results:
            answers.append(result if result < 0 else room.raw[at:at + result])
            at += max(result, 0)
        return answers

    def count_number(self, text):
        return self.library.velmora_count_number(text, len(text))

    def count(self, text):
        return self.library.velmora_count(text, len(text))


def random_number(generator):
    """A number with zeros and nines, where placeholders and carries are, more often than
    other digits, ties among them; of any length now and then, and exponents near the
    limits."""
    choice = generator.random()
    length = generator.randint(1, 2000 if choice < 0.01 else 60 if choice < 0.2 else 10)
    digits = "".join(generator.choice("000999512345678") for _ in range(length))
    point = generator.randint(0, length + 2)
    if point <= length:
        digits = digits[:point] + "." + digits[point:]
    sign = generator.choice(["", "", "-", "+"])
    if generator.random() < 0.4:
        if generator.random() < 0.3:
            exponent = LARGEST_EXPONENT - generator.randint(0, 3000)
        else:
            exponent = generator.randint(0, 40)
        exponent_sign = generator.choice(["", "-", "+"])
        zeros = "0" * generator.choice([0, 0, 0, 1, 3])
        letter = generator.choice("eE")
        return f"{sign}{digits}{letter}{exponent_sign}{zeros}{exponent}".encode()
    return f"{sign}{digits}".encode()


def random_text(generator):
    """A short text of the bytes a number is made of, and a few others."""
    return bytes(generator.choice(b"0123456789..eE+-+- x,\x00\xd9")
                 for _ in range(generator.randint(0, 8)))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("library")
    parser.add_argument("--seed", type=int, default=int(time.time()))
    parser.add_argument("--numbers", type=int, default=40000)
    options = parser.parse_args()
    print(f"random numbers from seed {options.seed}")
    generator = random.Random(options.seed)
    library = Library(options.library)
    failures = []

    def check(what, got, expected, *about):
        if got != expected and len(failures) < 20:
            failures.append(f"{what} {about}: {got!r}, not {expected!r}")

    numbers = [random_number(generator) for _ in range(options.numbers)]
    for batch_start in range(0, len(numbers), 1000):
        batch = numbers[batch_start:batch_start + 1000]
        figures = generator.choice([1, 2, 3, 4, 6, 10, 25, 40, 300])
        for flags in (0, TIES_TO_EVEN):
            each = library.round_each(batch, figures, flags)
            for number, from_each in zip(batch, each):
                expected = expected_rounding(number, figures, flags == TIES_TO_EVEN)
                check("velmora_round", library.round(number, figures, flags), expected, number,
                      figures, flags)
                check("velmora_round_each", from_each, expected, number, figures, flags)
                if isinstance(expected, bytes) and library.count_number(number) != 0:
                    check("the figures of its rounding", library.count_number(expected), figures,
                          number)
        for number in batch:
            mantissa = read(number)
            mantissa = mantissa[2] + mantissa[3] + mantissa[4]
            check("velmora_count_number", library.count_number(number), library.count(mantissa),
                  number)

    for _ in range(options.numbers):
        text = random_text(generator)
        is_number = read(text) is not None
        check("velmora_count_number", library.count_number(text) >= 0, is_number, text)
        if not is_number:
            check("velmora_round", library.round(text, 3, 0), NOT_A_NUMBER, text)

    for figures in (0, -1, LARGEST_EXPONENT + 1):
        check("velmora_round", library.round(b"1.5", figures, 0), BAD_FIGURES, figures)
        check("velmora_round_each", library.round_each([b"1.5", b"x"], figures, 0),
              [BAD_FIGURES] * 2, figures)

    if failures:
        sys.exit("\n".join(failures))
    print(f"{options.numbers} numbers and {options.numbers} texts: as the oracle says")


if __name__ == "__main__":
    main()
