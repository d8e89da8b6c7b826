#pragma once
// The program's command line as text, split into its arguments.

#include <string>
#include <vector>

// Splits a command line into arguments by the rules of the C runtime:
// blanks and tabs separate, double quotes group, 2n backslashes before a
// quote give n backslashes and a quote that groups, 2n+1 give n backslashes
// and a literal quote, "" inside quotes gives a literal quote; the first
// argument (the program) ends at the next quote or blank.
std::vector<std::string> SplitCommandLine(const std::string& commandLine);

// One argument as a command line writes it, so that SplitCommandLine (and
// the C runtime) gives it back unchanged: as it is when it has no blank or
// quote and is not empty, else in quotes, a quote inside written \" and the
// backslashes before a quote or the closing quote doubled.
std::string QuotedArgument(const std::string& argument);
