// The nine recipes, slowest first.
#include "tools/face_trainer/recipe.h"

namespace vxcam::face::training {
namespace {

// Builds the constant table of recipes, in which each entry names only what differs from the
// defaults in Recipe. So small_face sets a window of 14 but keeps the 100 rectangle learners, and
// a changed default reaches all entries that do not set it. The two eye recipes come from one
// function and differ only in their names, their median score and their share of negatives from
// faces: of 1,000 negatives, 0.95 asks for 950 from face scenes and 0.6 for 600. Designated
// initialisers must follow the order of the members in Recipe.
constexpr Recipe Eye(const char* file, const char* symbol, float negatives_on_faces,
                     float median_score) {
  return {.file = file,
          .symbol = symbol,
          .window_size = 14,
          .rectangle_learners = 10,
          .census_learners = 30,
          .two_orders = false,
          .subject = Subject::kEye,
          .yaw = {0, 40},
          .side = {14, 30},
          .jitter = {1, 0.07f, {0.82f, 1.22f}, 15},
          .point_sampled = 0.5f,
          .negatives_on_faces = negatives_on_faces,
          .recall = 0.93f,
          .median_score = median_score};
}

// A median score trades missed faces against false ones. They were set on the training photographs,
// to share out 0.03 false faces a photograph; most go to the frontal models.
constexpr Recipe kRecipes[] = {
    {.file = "upright", .symbol = "Upright", .median_score = 87},
    {.file = "roll30",
     .symbol = "Roll30",
     .roll = -29,
     .jitter = {1.2f, 0.03f, {0.99f, 1.22f}, 12},
     .median_score = 122},
    {.file = "roll45", .symbol = "Roll45", .roll = -45, .median_score = 110},
    {.file = "half_profile",
     .symbol = "HalfProfile",
     .yaw = {20, 50},
     .view = 45,
     .side_offset = 0.05f,
     .recall = 0.97f,
     .median_score = 110},
    {.file = "profile",
     .symbol = "Profile",
     .yaw = {42, 90},
     .view = 90,
     .side_offset = 0.25f,
     .recall = 0.9f,
     .median_score = 60},
    {.file = "small_face",
     .symbol = "SmallFace",
     .window_size = 14,
     .side = {14, 19.5f},
     .jitter = {1.2f, 0, {0.95f, 1.22f}, 12},
     .point_sampled = 0,
     .recall = 0.85f,
     .median_score = 52},
    Eye("eye", "Eye", 0.95f, 100),
    Eye("eye_confidence", "EyeConfidence", 0.6f, 200),
    {.file = "face_confidence",
     .symbol = "FaceConfidence",
     .window_size = 14,
     .rectangle_learners = 20,
     .census_learners = 40,
     .two_orders = false,
     .yaw = {0, 45},
     .side = {14, 15.5f},
     .jitter = {1.3f, 0, {0.88f, 1.15f}, 12},
     .point_sampled = 0.7f,
     .recall = 0.97f,
     .median_score = 280},
};

}  // namespace

// The span refers to a table that lasts as long as the program, so it may be kept; a caller that
// wants to leave out entries needs its own copy.
std::span<const Recipe> Recipes() { return kRecipes; }

}  // namespace vxcam::face::training
