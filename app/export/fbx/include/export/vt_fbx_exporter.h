// One conversion of a BVH file into an FBX scene file through Assimp: its BVH reader builds the
// scene (the skeleton, a skinned skeleton mesh and the animation), its FBX writers write it.
//
// Of the six FBX formats that the export offers, two have an open writer: "FBX binary (*.fbx)"
// (Assimp's "fbx", binary version 7.5) and "FBX ascii (*.fbx)" ("fbxa", ASCII version 7.5). There
// is none for FBX 6.0 or for encrypted files; those formats are not available.
//
// Assimp 5.2's FBX writer, as it behaves, and what the conversion does about it:
// - it takes key times as seconds and ignores the ticks per second, so the keys are converted
//   into seconds first;
// - it drops the root joint's animation when the skeleton's root is the scene's root node, so the
//   skeleton hangs under a scene node of its own;
// - its binary files lack null records that Assimp's own reader needs, so every written binary
//   file is repaired (fbx_binary_repair.h).
//
// Diagnostic lines go to the log. Not thread-safe: one object per conversion, on one thread.
#pragma once

#include <memory>
#include <string>

struct aiScene;

class VTFbxExporter {
 public:
  // The writer index of each format name, as the scene library numbers its FBX writers:
  // "FBX binary (*.fbx)" 0, "FBX ascii (*.fbx)" 1, "FBX encrypted (*.fbx)" 2,
  // "FBX 6.0 binary (*.fbx)" 3, "FBX 6.0 ascii (*.fbx)" 4, "FBX 6.0 encrypted (*.fbx)" 5; any other
  // name 0.
  static int WriterIndex(const std::string& formatName);
  // True for the formats with a writer (indices 0 and 1).
  static bool IsAvailable(const std::string& formatName);

  VTFbxExporter();
  ~VTFbxExporter();
  VTFbxExporter(const VTFbxExporter&) = delete;
  VTFbxExporter& operator=(const VTFbxExporter&) = delete;

  // The BVH file at bvhPath written as formatName at targetPath. The scene is written into a
  // private temporary folder and copied to targetPath only when the save succeeded; an existing
  // file at targetPath is never overwritten. False, with the reason in Error(), when the BVH cannot
  // be read, the format has no writer, the scene cannot be written or the target cannot be made.
  bool Convert(const std::string& bvhPath, const std::string& targetPath,
               const std::string& formatName);
  // Reads a BVH file into the scene, made ready for the FBX writer.
  bool LoadScene(const std::string& file);
  // Writes the scene with the writer of that index (0 binary, 1 ascii); embedMedia has no meaning
  // for a scene without textures and is ignored.
  bool SaveScene(const std::string& file, int writerIndex, bool embedMedia);

  const std::string& Error() const { return error_; }

 private:
  struct SceneDeleter {
    void operator()(aiScene* scene) const;
  };
  std::unique_ptr<aiScene, SceneDeleter> scene_;
  std::string error_;
};
