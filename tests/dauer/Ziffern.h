#pragma once
// Testhilfe: eine lange Zahl mit festem Startwert; die erste Ziffer nicht 0, die letzte ungerade.

#include <cstddef>
#include <random>
#include <string>

inline std::string Ziffern(std::size_t anzahl) {
    std::mt19937_64 zufall(1);
    std::string text(anzahl, '0');
    for (char& c : text) c = static_cast<char>('0' + zufall() % 10);
    if (text.front() == '0') text.front() = '1';
    if ((text.back() - '0') % 2 == 0) ++text.back();
    return text;
}
