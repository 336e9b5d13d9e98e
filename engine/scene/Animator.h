#pragma once
// An animation controller's named parameters and playback speed. The game's
// procedural animations read them each frame (a walk cycle reads "Speed", a
// panel reads "IsAnimating"); there is no clip data behind it.
#include "engine/scene/Component.h"

#include <string>
#include <unordered_map>

namespace eng {

class Animator : public Component {
  public:
    void setBool(const std::string& name, bool v) { bools_[name] = v; }
    bool getBool(const std::string& name) const {
        auto it = bools_.find(name);
        return it != bools_.end() && it->second;
    }
    void setFloat(const std::string& name, float v) { floats_[name] = v; }
    float getFloat(const std::string& name) const {
        auto it = floats_.find(name);
        return it == floats_.end() ? 0.0f : it->second;
    }
    void setInteger(const std::string& name, int v) { ints_[name] = v; }
    int getInteger(const std::string& name) const {
        auto it = ints_.find(name);
        return it == ints_.end() ? 0 : it->second;
    }
    /// A trigger stays set until a reader consumes it or it is reset.
    void setTrigger(const std::string& name) { triggers_[name] = true; }
    void resetTrigger(const std::string& name) { triggers_[name] = false; }
    bool consumeTrigger(const std::string& name) {
        auto it = triggers_.find(name);
        if (it == triggers_.end() || !it->second) return false;
        it->second = false;
        return true;
    }
    bool isTriggerSet(const std::string& name) const {
        auto it = triggers_.find(name);
        return it != triggers_.end() && it->second;
    }

    /// Playback speed multiplier of the animations (1 = authored speed).
    float speed = 1.0f;

  private:
    std::unordered_map<std::string, bool> bools_;
    std::unordered_map<std::string, float> floats_;
    std::unordered_map<std::string, int> ints_;
    std::unordered_map<std::string, bool> triggers_;
};

} // namespace eng
