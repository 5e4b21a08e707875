// Least-squares boosting. Each tree grows a level at a time, and on the level where it would pass
// its number of leaves only the splits of greatest gain are made.
#include "tools/face_shape_trainer/forest.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numeric>

#include "tools/dataset/parallel.h"

namespace vxcam::beauty::training {
namespace {

// Fits boosted regression trees to the broadness of samples. TrainForest hands GrowTree what the
// trees so far leave unexplained; GrowTree keeps a list of open leaves, for which BestSplit
// searches the features in parallel, and Divide turns the chosen ones into inner nodes. The leaf
// values go back into the running scores, from which the next residuals follow, so the trees must
// be grown one after the other. At the end a constant is spread over the trees to bring the cut
// between broad and other faces to kBroadScore.
constexpr double kLearningRate = 0.2;
// A split leaves each side at least this many samples, and a tenth of them: in noise, the best
// split would otherwise cut a few off either end.
constexpr size_t kMinLeafSamples = 20;
constexpr size_t kMinShare = 10;
// A leaf at this depth gets no split, so GrowTree can also use the value to mean that no leaf can
// be split.
constexpr int kMaxDepth = 10;
// Scores are integers, with 2^20 steps to one unit of broadness.
constexpr double kScorePerBroadness = 1 << 20;

// A feature of -1 means that there is no split worth making.
struct Split {
  double gain = 0;
  int feature = -1;
  int64_t threshold = 0;
};

// A leaf that may still be divided. It refers to its node by index, since the tree's vector may
// move its elements as it grows.
struct OpenLeaf {
  int node;
  int depth;
  std::vector<uint32_t> members;
  Split split;
};

Split BestSplit(const std::vector<Sample>& samples, const std::vector<double>& residuals,
                const std::vector<uint32_t>& members) {
  const size_t n = members.size();
  // With 500 members each side needs 50; with 150 a tenth would be 15, so the floor of 20 holds.
  const size_t least = std::max(kMinLeafSamples, n / kMinShare);
  if (n < 2 * least) return {};
  double total = 0;
  for (uint32_t i : members) total += residuals[i];
  // Each task writes only the entry of its own feature, so the tasks need no lock.
  std::array<Split, kShapeFeatureCount> by_feature;
  dataset::ParallelFor(kShapeFeatureCount, [&](size_t f) {
    const auto value = [&](uint32_t i) { return samples[i].features[f]; };
    std::vector<uint32_t> order = members;
    std::ranges::sort(order, [&](uint32_t a, uint32_t b) {
      return value(a) != value(b) ? value(a) < value(b) : a < b;
    });
    double left = 0;
    for (size_t k = 1; k < n; ++k) {
      left += residuals[order[k - 1]];
      const int64_t below = value(order[k - 1]), above = value(order[k]);
      // Equal values cannot be parted by a threshold, so a cut between them is no candidate.
      if (k < least || n - k < least || below == above) continue;
      const double right = total - left;
      // The fall in squared error when each side is predicted by its own mean. Residuals -1, -1,
      // 1, 1 cut in the middle would gain 4/2 + 4/2 - 0 = 4.
      const double gain = left * left / k + right * right / (n - k) - total * total / n;
      if (gain > by_feature[f].gain)
        by_feature[f] = {gain, int(f), below + (above - below + 1) / 2};
    }
  });
  Split best;
  for (const Split& split : by_feature) {
    // Only a greater gain replaces the best, so on a tie the feature with the lower index wins,
    // whatever order the tasks ended in.
    if (split.gain > best.gain) best = split;
  }
  return best;
}

[[noreturn]] void Fail(const char* why) {
  std::fprintf(stderr, "face_shape_trainer: %s\n", why);
  std::exit(EXIT_FAILURE);
}

// Makes the leaf an inner node with two new leaves.
void Divide(const std::vector<Sample>& samples, const std::vector<double>& residuals,
            OpenLeaf& parent, Tree& tree, std::vector<OpenLeaf>& leaves) {
  const Split split = parent.split;
  if (split.threshold > INT32_MAX) Fail("a threshold does not fit");
  std::array<std::vector<uint32_t>, 2> sides;
  // Side 0 is below the threshold and side 1 at or above it. BestSplit puts the threshold above
  // the lower neighbour and at most at the upper one: between 7 and 10 it is 9, between 7 and 8 it
  // is 8.
  for (uint32_t i : parent.members)
    sides[samples[i].features[split.feature] >= split.threshold].push_back(i);
  // The children are about to be appended, left first: in a tree of 5 nodes they become 5 and 6.
  // The loop below must keep that order.
  tree[parent.node] = {split.feature, int(split.threshold), int(tree.size()), int(tree.size()) + 1,
                       0};
  for (std::vector<uint32_t>& members : sides) {
    const int child = int(tree.size());
    tree.push_back({.left = -1, .right = -1});
    const Split next =
        parent.depth + 1 < kMaxDepth ? BestSplit(samples, residuals, members) : Split{};
    leaves.push_back({child, parent.depth + 1, std::move(members), next});
  }
}

// Adds the tree's leaf values, in score units, to the predictions of its samples.
Tree GrowTree(const std::vector<Sample>& samples, const std::vector<double>& residuals,
              std::vector<double>& predictions) {
  Tree tree = {{.left = -1, .right = -1}};
  std::vector<uint32_t> all(samples.size());
  std::iota(all.begin(), all.end(), 0);
  std::vector<OpenLeaf> leaves;
  leaves.push_back({0, 0, all, BestSplit(samples, residuals, all)});
  // Every division replaces one leaf by two, so a finished tree of 136 leaves has 135 inner nodes.
  while (leaves.size() < kLeavesPerTree) {
    // The shallowest leaves that can be split, as many as are still wanted, by gain.
    const auto splittable = [](const OpenLeaf& leaf) { return leaf.split.feature >= 0; };
    int depth = kMaxDepth;
    for (const OpenLeaf& leaf : leaves) {
      if (splittable(leaf)) depth = std::min(depth, leaf.depth);
    }
    if (depth == kMaxDepth) Fail("too few samples to grow a whole tree");
    std::vector<OpenLeaf> parents;
    std::erase_if(leaves, [&](OpenLeaf& leaf) {
      if (!splittable(leaf) || leaf.depth != depth) return false;
      parents.push_back(std::move(leaf));
      return true;
    });
    // Stable, so that parents of equal gain stay in the order of the leaves.
    std::ranges::stable_sort(parents, std::greater(),
                             [](const OpenLeaf& leaf) { return leaf.split.gain; });
    // Each division adds one leaf net. With 100 leaves left in the list and 30 parents taken out,
    // 136 - 130 = 6 parents are divided, and the other 24 go back as leaves.
    const size_t wanted = kLeavesPerTree - leaves.size() - parents.size();
    for (size_t p = wanted; p < parents.size(); ++p) leaves.push_back(std::move(parents[p]));
    parents.resize(std::min(wanted, parents.size()));
    for (OpenLeaf& parent : parents) Divide(samples, residuals, parent, tree, leaves);
  }
  for (const OpenLeaf& leaf : leaves) {
    double sum = 0;
    for (uint32_t i : leaf.members) sum += residuals[i];
    // A step of a fifth towards the mean residual: a mean of 0.05 gives 0.2 * 0.05 * 2^20, rounded
    // to 10486.
    const int value =
        int(std::lround(kLearningRate * sum / leaf.members.size() * kScorePerBroadness));
    tree[leaf.node].value = value;
    // The rounded value is what counts here, so later trees also see the rounding error.
    for (uint32_t i : leaf.members) predictions[i] += value;
  }
  return tree;
}

}  // namespace

Forest TrainForest(const std::vector<Sample>& samples, float label_cut) {
  double mean = 0;
  for (const Sample& sample : samples) mean += sample.broadness / samples.size();
  std::vector<double> scores(samples.size(), 0), residuals(samples.size());
  Forest forest;
  for (int t = 0; t < kTreeCount; ++t) {
    // The mean is taken off here but stored in no leaf. The shift at the end sets the level of the
    // scores anyway.
    for (size_t i = 0; i < samples.size(); ++i)
      residuals[i] = samples[i].broadness - mean - scores[i] / kScorePerBroadness;
    forest.push_back(GrowTree(samples, residuals, scores));
  }
  // The highest score that is not to count as broad.
  const auto positives = std::ranges::count_if(
      samples, [&](const Sample& sample) { return sample.broadness > label_cut; });
  std::vector<int64_t> sorted(scores.begin(), scores.end());
  std::ranges::sort(sorted, std::greater());
  // Must come before the lookup below: if all samples were positive, sorted[positives] would lie
  // past the end.
  if (positives == 0 || size_t(positives) == samples.size()) Fail("the label picks all or none");
  // In falling order, index `positives` holds the first score that should not count as broad. It
  // lands exactly on kBroadScore, which the strict comparison in PickedBy leaves out.
  const int64_t shift = kBroadScore - sorted[positives];
  // A sample meets one leaf in each tree, so the shares must add up to the shift. For -47 over 20
  // trees the quotient is -2 and the rest -7: seven trees get -3 and thirteen -2.
  const int64_t rest = shift % kTreeCount;  // with the sign of the shift
  for (int t = 0; t < kTreeCount; ++t) {
    const int64_t share = shift / kTreeCount + (t < std::abs(rest) ? (rest > 0 ? 1 : -1) : 0);
    for (ShapeNode& node : forest[t]) {
      if (node.is_leaf()) node.value += int(share);
    }
  }
  return forest;
}

int64_t Score(const Forest& forest, const ShapeFeatures& features) {
  std::vector<ShapeTree> trees(forest.begin(), forest.end());
  return ShapeScore(trees, features);
}

}  // namespace vxcam::beauty::training
