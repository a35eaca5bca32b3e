#pragma once

// When the video controls show: at first, and after every use (a tap on the picture or
// a press of a button) for 3 s; a tap on the hidden bar only brings it back.
class VideoControlsModel {
public:
    static constexpr int kHideAfterMs = 3000;
    static constexpr int kFadeMs = 200;

    bool visible() const { return m_visible; }
    // A hidden bar lets taps through to the picture.
    bool takesTaps() const { return m_visible; }

    // Any use shows the bar; the caller restarts the hide timer.
    void use() { m_visible = true; }
    // The hide timer fired.
    void hideTimerFired() { m_visible = false; }

private:
    bool m_visible = true;
};
