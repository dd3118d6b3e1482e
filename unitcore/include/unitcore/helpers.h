// Small services of the layer: names and paths, the HDL language table, the
// location of the calling library and a stopwatch.
#pragma once

#include <string>

// A name usable as an identifier and a file name: every character outside
// [A-Za-z0-9_] becomes '_', and a leading digit gets a '_' in front. With
// `hdlIdentifier`, the result is also a basic VHDL identifier: runs of '_'
// become one, leading and trailing '_' go, and a name that then starts with
// a digit or is empty gets an 'x' in front.
std::string SanitiseName(const std::string& name, bool hdlIdentifier = false);

// The path with every '\' turned into '/'.
std::string Unixify(const std::string& path);

// Equal apart from ASCII letter case.
bool caseInsensitiveEquals(const std::string& a, const std::string& b);

// The text naming the tool chain and its version, as generated files carry
// it.
std::string GetQEVOVersionString();

// "VHDL" 0, "Verilog" 1, "SystemVerilog" 2 (in any letter case); anything
// else 3, meaning unknown.
int GetLanguageFromName(const std::string& name);

// The file of the shared library (or the program) whose code calls this
// function; empty when it cannot be told.
std::string GetCurrentLibraryLocation();

// Starts the stopwatch; toc gives the seconds since the last tic (since the
// layer was loaded before the first one).
void tic();
double toc();
