#!/usr/bin/env python3
"""Prints the initial P-array and S-boxes of the Blowfish cipher as C++ data.

They are the hexadecimal digits of the fractional part of pi, taken eight at
a time: 18 words for the P-array, then 4 x 256 words for the S-boxes. Pi is
computed here with Machin's formula in integer arithmetic, so the table in
dll/base/Blowfish.cpp can be regenerated and checked.
"""

WORDS = 18 + 4 * 256
HEX_DIGITS = WORDS * 8
GUARD = 16  # extra hexadecimal digits so that rounding cannot reach the digits used


def arctan_inverse(x, one):
    """arctan(1/x) scaled by one, by its Taylor series."""
    total = term = one // x
    x2 = x * x
    n = 1
    sign = -1
    while term:
        term //= x2
        total += sign * (term // (2 * n + 1))
        sign = -sign
        n += 1
    return total


def pi_fraction_hex():
    one = 1 << (4 * (HEX_DIGITS + GUARD))
    pi = 16 * arctan_inverse(5, one) - 4 * arctan_inverse(239, one)
    fraction = pi - 3 * one
    digits = format(fraction, "x").rjust(HEX_DIGITS + GUARD, "0")
    return digits[:HEX_DIGITS]


def main():
    digits = pi_fraction_hex()
    words = ["0x" + digits[i:i + 8].upper() for i in range(0, HEX_DIGITS, 8)]
    assert words[0] == "0x243F6A88"
    def emit(name, items):
        print(f"const uint32_t {name}[{len(items)}] = {{")
        for i in range(0, len(items), 6):
            print("    " + ", ".join(items[i:i + 6]) + ",")
        print("};")
    emit("kInitialP", words[:18])
    for box in range(4):
        emit(f"kInitialS{box}", words[18 + 256 * box:18 + 256 * (box + 1)])


if __name__ == "__main__":
    main()
