/*
 * Converts one BVH file into an FBX file through Assimp. Convert has LoadScene read the skeleton
 * into scene_ and adapt its key times and root, then has SaveScene write that scene to a temporary
 * file, and copies the result to the target as the last step. A failure before the copy therefore
 * leaves the target untouched. The steps return false on failure and leave the reason in error_.
 * SaveScene depends on a scene that LoadScene has left behind.
 */
#include "export/vt_fbx_exporter.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>

#include <assimp/scene.h>
#include <assimp/version.h>
#include <assimp/Exporter.hpp>
#include <assimp/Importer.hpp>

#include <map>

#include "export/fbx_binary_repair.h"

namespace {

QString fromLocal(const std::string& path) { return QString::fromLocal8Bit(path.c_str()); }

// Indices 0 and 1 have a writer in SaveScene; the higher ones belong to names that are known but
// that IsAvailable turns down.
const std::map<std::string, int>& writerIndices() {
  static const std::map<std::string, int> indices = {
      {"FBX binary (*.fbx)", 0},     {"FBX ascii (*.fbx)", 1},     {"FBX encrypted (*.fbx)", 2},
      {"FBX 6.0 binary (*.fbx)", 3}, {"FBX 6.0 ascii (*.fbx)", 4}, {"FBX 6.0 encrypted (*.fbx)", 5},
  };
  return indices;
}

// Keys in seconds: the writer reads key times as seconds whatever the ticks per second say.
void keysToSeconds(aiScene& scene) {
  for (unsigned a = 0; a < scene.mNumAnimations; ++a) {
    aiAnimation& animation = *scene.mAnimations[a];
    // At 100 ticks per second a key at tick 250 moves to 2.5 seconds. A rate of zero means none
    // was given; dividing by 1.0 then leaves the times as they are.
    const double ticks = animation.mTicksPerSecond > 0 ? animation.mTicksPerSecond : 1.0;
    for (unsigned c = 0; c < animation.mNumChannels; ++c) {
      aiNodeAnim& channel = *animation.mChannels[c];
      for (unsigned k = 0; k < channel.mNumPositionKeys; ++k)
        channel.mPositionKeys[k].mTime /= ticks;
      for (unsigned k = 0; k < channel.mNumRotationKeys; ++k)
        channel.mRotationKeys[k].mTime /= ticks;
      for (unsigned k = 0; k < channel.mNumScalingKeys; ++k) channel.mScalingKeys[k].mTime /= ticks;
    }
    animation.mDuration /= ticks;
    // The rate must match the new times, and a second pass over the same scene would change
    // nothing.
    animation.mTicksPerSecond = 1.0;
  }
}

// The skeleton's root under a scene node of its own, so that the root joint keeps its animation.
void hangUnderSceneNode(aiScene& scene) {
  aiNode* skeleton = scene.mRootNode;
  // Node and child array come from plain new because the scene takes them over: aiScene deletes
  // its root node, and aiNode's destructor deletes the children and then the array.
  auto* root = new aiNode("Scene");
  root->mNumChildren = 1;
  root->mChildren = new aiNode*[1];
  root->mChildren[0] = skeleton;
  skeleton->mParent = root;
  // The skeleton mesh that the BVH reader hangs on the skeleton's root stays where it is.
  scene.mRootNode = root;
}

}  // namespace

// Deleting the scene also frees its node tree, meshes and animations, including the node added by
// hangUnderSceneNode.
void VTFbxExporter::SceneDeleter::operator()(aiScene* scene) const { delete scene; }

// An unknown name falls back to 0, the binary writer. Convert does not reach that fallback,
// because it checks IsAvailable first.
int VTFbxExporter::WriterIndex(const std::string& formatName) {
  const auto found = writerIndices().find(formatName);
  return found != writerIndices().end() ? found->second : 0;
}

bool VTFbxExporter::IsAvailable(const std::string& formatName) {
  const auto found = writerIndices().find(formatName);
  return found != writerIndices().end() && found->second <= 1;
}

VTFbxExporter::VTFbxExporter() {
  qDebug("Open Asset Import Library version %u.%u.%u", aiGetVersionMajor(), aiGetVersionMinor(),
         aiGetVersionPatch());
}

VTFbxExporter::~VTFbxExporter() = default;

bool VTFbxExporter::Convert(const std::string& bvhPath, const std::string& targetPath,
                            const std::string& formatName) {
  error_.clear();
  if (!IsAvailable(formatName)) {
    error_ = "the format " + formatName + " is not available";
    return false;
  }
  if (!LoadScene(bvhPath)) return false;
  // A private folder for the scene file (owner only), removed with everything in it.
  QTemporaryDir folder;
  if (!folder.isValid()) {
    error_ = "no temporary folder: " + folder.errorString().toStdString();
    return false;
  }
  const std::string scenePath = (folder.path() + "/scene.fbx").toLocal8Bit().toStdString();
  if (!SaveScene(scenePath, WriterIndex(formatName), false)) return false;
  // QFile::copy never overwrites: a file that appeared at the target meanwhile stays.
  const QString target = fromLocal(targetPath);
  // Checked separately to give a clear reason; the copy below would refuse an existing file as
  // well.
  if (QFileInfo::exists(target)) {
    error_ = "the file " + targetPath + " exists already";
    return false;
  }
  QFile scene(fromLocal(scenePath));
  if (!scene.copy(target)) {
    error_ = "the file " + targetPath + " cannot be written: " + scene.errorString().toStdString();
    return false;
  }
  return true;
}

bool VTFbxExporter::LoadScene(const std::string& file) {
  Assimp::Importer importer;
  // The flags of 0 ask for no post-processing, so the nodes and keys stay as the BVH reader made
  // them.
  if (importer.ReadFile(file, 0) == nullptr) {
    error_ = "the BVH file " + file + " cannot be read: " + importer.GetErrorString();
    qWarning().noquote() << QString::fromStdString(error_);
    return false;
  }
  // The importer would delete the scene in its own destructor; orphaning it hands the ownership to
  // scene_.
  scene_.reset(importer.GetOrphanedScene());
  // A file can be read without error and still hold no animation. The scene is dropped then, so
  // that a later SaveScene fails with "no scene to write".
  if (scene_ == nullptr || scene_->mRootNode == nullptr || scene_->mNumAnimations == 0) {
    scene_.reset();
    error_ = "the BVH file " + file + " holds no animated skeleton";
    qWarning().noquote() << QString::fromStdString(error_);
    return false;
  }
  keysToSeconds(*scene_);
  hangUnderSceneNode(*scene_);
  return true;
}

bool VTFbxExporter::SaveScene(const std::string& file, int writerIndex, bool /*embedMedia*/) {
  if (scene_ == nullptr) {
    error_ = "no scene to write";
    return false;
  }
  // WriterIndex can return 2 to 5 for known names, so the range is checked here again.
  if (writerIndex != 0 && writerIndex != 1) {
    error_ = "no FBX writer of index " + std::to_string(writerIndex);
    return false;
  }
  Assimp::Exporter exporter;
  // Assimp's export ids: "fbx" is the binary writer and "fbxa" the ASCII one.
  const char* id = writerIndex == 0 ? "fbx" : "fbxa";
  if (exporter.Export(scene_.get(), id, file) != aiReturn_SUCCESS) {
    error_ = std::string("the scene cannot be written: ") + exporter.GetErrorString();
    qWarning().noquote() << QString::fromStdString(error_);
    return false;
  }
  // The repair works on the finished file by its path, so it follows the export, and ASCII output
  // skips it. If it fails, the conversion fails before anything reaches the target.
  if (writerIndex == 0) {
    std::string repairError;
    if (!fbxbinary::repairFbxBinary(file, repairError)) {
      error_ = "the binary FBX file " + file + " " + repairError;
      qWarning().noquote() << QString::fromStdString(error_);
      return false;
    }
  }
  return true;
}
