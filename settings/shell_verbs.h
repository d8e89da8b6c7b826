#pragma once
// The shell verb ("Blade it", "Lame it") under the file classes of the sound
// files the programs take, folders and drives, performed by the shell over DDE.

#include <optional>
#include <string>
#include <vector>

namespace shell_verbs {

// A root that carries the verb: an extension (through its file class) or a
// class name itself ("Directory", "Drive").
struct Root {
    std::string name;
    bool isClassName = false;
};
// ".wav", ".aif", ".aiff", ".flac", ".ogg", ".oga", ".opus", ".mp3",
// "Directory", "Drive", in this order.
const std::vector<Root>& Roots();

// The verb's texts for one program.
struct Verb {
    std::string name;         // "Lame it"
    std::string command;      // the quoted lower-case executable path
    std::string application;  // the DDE service, "quillet"
    std::string topic;        // the DDE topic, "lamefiles"
};

// The command value: the executable's full path in lower case between double quotes.
std::string CommandValue(const std::string& executablePath);
// The class of an extension without one: "wavfile" for ".wav".
std::string OwnClassFor(const std::string& extension);

// The key name of the root: the class name itself, or the file class that
// the extension's key names; nothing for an extension without a class.
std::optional<std::string> RootKey(const Root& root);

// Writes the verb's keys under the root. An extension without a file class
// is first given one of its own (OwnClassFor), so that the verb reaches its
// files; nothing is ever written directly under the classes' own root.
// Throws registry::Error when a write is refused; the keys written before stay.
void AddShellVerb(const Root& root, const Verb& verb);
// Deletes the verb's keys under the root (topic, application, ddeexec,
// command, the verb), leaving the root's shell key. Missing keys are passed over.
void RemoveShellVerb(const Root& root, const std::string& verbName);

}  // namespace shell_verbs
