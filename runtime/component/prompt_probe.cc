// Asks for a missing value the way the web console command does: text input, the required
// check and NoOnlySpaces. Arguments: MESSAGE [DEFAULT] [--sensitive] [--option TEXT]...
#include <cstdio>
#include <cstring>
#include <string>

#include "runtime/component/prompt.h"

int main(int argc, char** argv) {
  orx::component::PromptSpec question;
  int positional = 0;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--sensitive") == 0) {
      question.Sensitive = true;
    } else if (std::strcmp(argv[i], "--option") == 0 && i + 1 < argc) {
      question.Options.push_back(argv[++i]);
    } else if (positional++ == 0) {
      question.Message = argv[i];
    } else {
      question.Default = argv[i];
    }
  }
  std::string answer;
  auto status = orx::component::Prompt(question, &answer, orx::component::WithValidator(orx::component::Required),
                                       orx::component::WithValidator(orx::component::NoOnlySpaces));
  if (!status) {
    std::printf("error=%s\n", status.error().message().c_str());
    return 1;
  }
  std::printf("answer=[%s]\n", answer.c_str());
  return 0;
}
