#pragma once
// qk::Icon: where an icon comes from (a resource of the program by name or identifier, an icon
// file, or the icon associated with a file) and at which size. Views hold icons, never
// system handles; the drawing tools give an icon its platform implementation at its first
// draw, and the implementation loads, draws and fades it.
#include <cstdint>
#include <string>

namespace qk {

class IconImpl;

class Icon {
 public:
  // Empty names, identifier 0, index -1, size 32, no implementation.
  Icon() = default;
  Icon(const Icon&) = delete;
  Icon& operator=(const Icon&) = delete;
  // Deletes the implementation.
  virtual ~Icon();

  // Requested width and height in pixels; 0 is the default size.
  virtual std::int32_t getSize() const;
  // Each setter clears the description (names empty, identifier 0, index -1, size 0), stores
  // its arguments and, when an implementation exists, loads the icon at once (a file as
  // load() chooses); otherwise nothing is loaded before the first draw.
  virtual void setResource(std::int32_t id, std::int32_t size);
  virtual void setResource(std::int32_t id);
  virtual void setResourceName(const std::wstring& name, std::int32_t size);
  virtual void setResourceName(const std::wstring& name);
  virtual void setIconFile(const std::wstring& fileName, std::int32_t size);
  // Loads through the implementation (nothing without one): a resource by name, else by an
  // identifier above 0; a file whose extension is "ico" in any case from the file at the
  // size; any other file (no dot, a final dot, another extension) its associated icon.
  virtual void load();

  const std::wstring& fileName() const { return fileName_; }
  const std::wstring& resourceName() const { return resourceName_; }
  std::int32_t id() const { return id_; }
  std::int32_t index() const { return index_; }
  // The implementation (owned), or null before the first draw.
  IconImpl* implementation() const { return implementation_; }
  // Takes ownership; deletes an earlier implementation.
  void setImplementation(IconImpl* implementation);

 private:
  void clearDescription();
  void loadFile();

  std::wstring fileName_;
  std::wstring resourceName_;
  std::int32_t id_ = 0;
  std::int32_t index_ = -1;
  std::int32_t size_ = 32;
  IconImpl* implementation_ = nullptr;
};

}  // namespace qk
