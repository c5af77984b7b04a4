// A small C++ program to try the editor on: highlighting, folding and search all have work here.
#include <iostream>
#include <map>
#include <string>
#include <vector>

namespace demo {

// Counts how often each word occurs in a text.
std::map<std::string, int> CountWords(const std::string& text) {
    std::map<std::string, int> counts;
    std::string word;
    for (char c : text) {
        if (std::isalnum(static_cast<unsigned char>(c))) {
            word += c;
        } else if (!word.empty()) {
            ++counts[word];
            word.clear();
        }
    }
    if (!word.empty()) ++counts[word];
    return counts;
}

} // namespace demo

int main() {
    const std::string text = "the quick brown fox jumps over the lazy dog; the end";
    for (const auto& [word, n] : demo::CountWords(text))
        std::cout << word << ": " << n << '\n';
    return 0;
}
