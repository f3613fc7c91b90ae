#pragma once
// The occasional start-up visit of the project's home page: one start in a hundred.

#include "platform/dialogs.h"

#include <QString>
#include <functional>

namespace homepage {

inline constexpr char kAddress[] = "https://pictavor.org/";
// The drawn number that opens the home page.
inline constexpr int kLuckyNumber = 7;

// Uniform numbers from 0 up to but not including 1, from a generator seeded with the time of day.
std::function<double()> TimeSeededSource();

// The whole number from 1 to 100 that a uniform value in [0, 1) stands for: the integer part of
// value times 100, plus 1. Values outside [0, 1) are held to the nearest end.
int DrawNumber(double uniform);

// Draws a number from source; on the lucky number hands "explorer" with the quoted address to
// the shell, minimised with focus, without waiting. Returns the drawn number. A shell open that
// fails raises its failure record.
int MaybeOpenHomePage(const dialogs::DialogHost& host, const std::function<double()>& source);

}  // namespace homepage
