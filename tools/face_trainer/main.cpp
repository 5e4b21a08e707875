// face_trainer DATA_FOLDER MODEL_FOLDER [MODEL...]: trains the face detector's models.
#include <cstdio>

#include "tools/dataset/parallel.h"
#include "tools/face_trainer/model_source.h"

using namespace vxcam;
using namespace vxcam::face::training;

// Picks the recipes named on the command line, or all of them if none is named, then trains them
// in parallel on one shared set of photographs and writes each model to its own .inc file. An
// unknown name, or one given twice, leaves fewer recipes than names and ends in the usage text
// before anything is loaded. A failed write does not stop the other models, but makes the exit
// status a failure.
int main(int argc, char** argv) {
  std::vector<Recipe> recipes(Recipes().begin(), Recipes().end());
  const std::vector<std::string> wanted(argv + std::min(argc, 3), argv + argc);
  if (!wanted.empty())
    std::erase_if(recipes, [&](const Recipe& recipe) {
      return std::ranges::count(wanted, recipe.file) == 0;
    });
  if (argc < 3 || recipes.size() < wanted.size()) {
    std::fputs("usage: face_trainer DATA_FOLDER MODEL_FOLDER [MODEL...]\nmodels:", stderr);
    for (const Recipe& recipe : Recipes()) std::fprintf(stderr, " %s", recipe.file);
    std::fputs("\n", stderr);
    return EXIT_FAILURE;
  }

  const Photographs photographs = LoadTrainingPhotographs(argv[1]);
  std::atomic<bool> failed = false;
  dataset::ParallelFor(recipes.size(), [&](size_t i) {
    const std::string path = std::string(argv[2]) + "/" + recipes[i].file + ".inc";
    const std::string source = ModelSource(recipes[i], Train(recipes[i], photographs));
    if (SaveFile({reinterpret_cast<const uint8_t*>(source.data()), source.size()}, path)) return;
    std::fprintf(stderr, "%s: cannot be written\n", path.c_str());
    failed = true;
  });
  return failed ? EXIT_FAILURE : EXIT_SUCCESS;
}
