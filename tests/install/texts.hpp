#pragma once
// What QUILINST shows and writes, and other modules' entries to surround ours with.
#include <string>

namespace insttest {

inline const std::string Title = "Quillery v1.0 by Orrinfeld";
inline const std::string Rule = "-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-";
inline const std::string InstallChoice = "(I)nstall Quillery";
inline const std::string UninstallChoice = "(U)nInstall Quillery";
inline const std::string ChoicePrompt = "Enter Choice : ";
inline const std::string LordPrompt = "Enter FULL PATH to your LORD FILES : ";
inline const std::string ModulePrompt = "Enter FULL PATH to Quillery FILES : ";

// The screen as a stream console prints it: a form feed for the clear, then the lines.
inline const std::string Menu = "\f" + Title + "\r\n" + Rule + "\r\n\r\n" + InstallChoice + "\r\n" +
                                UninstallChoice + "\r\n\r\n" + ChoicePrompt;

// Two other modules' entries, as LORD keeps them, and ours for C:\LORD and C:\LORD\QUIL.
inline const std::string OtherA = "C:\\LORD\\BAR\\BARD.EXE * C:\\LORD\r\n`0B`2ard's Corner\r\n";
inline const std::string OtherB = "C:\\LORD\\GEM\\GEMS.EXE * C:\\LORD\r\n`0G`2em Trader\r\n";
inline const std::string Ours = "C:\\LORD\\QUIL\\QUILRY.EXE * C:\\LORD\r\n`0Q`2uillery\r\n";

}  // namespace insttest
