#pragma once
// The compliance buttons a store or regulator asks for, each talking to the host activity:
// the privacy policy (PolicyManager), more games (MoreGameManager), the customer-service
// mail label (EmailManager) and account deletion (CleanPackageData). The first three ask
// the host, each time they become visible, whether to show: an answer "-1" hides them; the
// mail label turns any other answer (a number) into the address it shows. Without a host
// they stay as they are, and a press the host cannot carry out shows a short notice.
// Deleting the account asks the player to confirm first.
//
// PlayVideoIcon shows or hides a video icon (its object's first child) when anyone calls
// PlayVideoIcon::ShowVideoIcon(bool).
//
// Scene data: the component on a button (or, for the mail, a label's object), with the
// press bound to the handler:
//   {"name": "ZR_PolicyManager", "components": [..., {"type": "PolicyManager"},
//      {"type": "Button", "clickReceivers": ["@ZR_PolicyManager"], "clickMessages": ["Policy"]}]}
#include <string>

#include "engine/component.h"
#include "engine/object.h"
#include "engine/ui.h"
#include "publisher/zr_events.h"

// What the three host-asking buttons share: the query on becoming visible, the hiding reply
// and the editor set-up (object name and label).
class ZRComplianceButton : public eng::Component {
public:
    std::string TestValue = "1";  // the call-back value sent with the query

    void onEnable() override;

protected:
    virtual const char* objectName() const = 0;
    virtual const char* queryMethod() const = 0;  // "SetPolicy"
    virtual const char* replyMethod() const = 0;  // "setPolicy"
    // Hides the object on "-1"; true when it did.
    bool hideOn(const std::string& value);
    // The label inside the object shows the text of `text` in the player's language.
    void showLabel(const std::string& text);
    void setUp(const char* readyLine, const char* renamedLine, const char* labelLine, const std::string& label);
};

class PolicyManager : public ZRComplianceButton {
public:
    void Reset();
    void start() override;
    void setPolicy(std::string value);
    void Policy();

protected:
    const char* objectName() const override { return "ZR_PolicyManager"; }
    const char* queryMethod() const override { return "SetPolicy"; }
    const char* replyMethod() const override { return "setPolicy"; }
};

class MoreGameManager : public ZRComplianceButton {
public:
    void Reset();
    void start() override;
    void setMoreGame(std::string value);
    void MoreGame();

protected:
    const char* objectName() const override { return "ZR_MoreGameManager"; }
    const char* queryMethod() const override { return "SetMoreGame"; }
    const char* replyMethod() const override { return "setMoreGame"; }
};

class EmailManager : public eng::Component {
public:
    static constexpr const char* kObjectName = "ZR_EmailManager";
    std::string TestValue = "1234567890";
    eng::Ref<eng::Text> EmailNum;

    // The editor set-up: named, placed at the parent's top left, the label styled.
    void Reset();
    void start() override;
    void onEnable() override;
    void setEmail(std::string value);
    // "客服邮箱：" + number + the configured mail domain, in the player's language.
    static std::string mailText(const std::string& number);

private:
    std::string shown_;  // the number the host answered, once it has
};

class CleanPackageData : public eng::Component {
public:
    static constexpr const char* LogOutButton_Name = "ZR_LogOutButton";

    void Reset();
    void start() override;
    void CleanAndroidPackageData();
    // After the player said yes: asks the host to delete the account.
    static void deleteAccount();
    // The host deleted the account's data. The game keeps no account data, so nothing is
    // cleared here.
    void CleanPackageCallBack();
};

class PlayVideoIcon : public eng::Component {
public:
    static inline zr::Event<bool> ShowPlayerVideoIcon;
    eng::Ref<eng::GameObject> _chi;  // the icon: the object's first child

    static void ShowVideoIcon(bool type);

    void Reset();
    void awake() override;
    void start() override;
    void onEnable() override;
    void onDisable() override;

private:
    int token_ = 0;
};
