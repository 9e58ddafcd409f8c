// The page's start-up, before the game's main(): the command line from the address, the
// save folder on IndexedDB, and one tab at a time.

// "?scene=level1&seconds=12&report" -> ["--scene", "level1", "--seconds", "12", "--report"]
Module.arguments = (function (query) {
  var args = [];
  new URLSearchParams(query).forEach(function (value, key) {
    args.push("--" + key);
    if (value !== "") args.push(value);
  });
  return args;
})(location.search);

// The save folder /save lives in IndexedDB: read in before the game starts, and copied back
// after each commit of the settings (one copy at a time; a write that comes in meanwhile
// gets the next one).
Module.zephlumeStorage = {
  requested: 0,
  synced: 0,
  running: false,
  problem: "",
  failing: false,
  request: function () {
    this.requested++;
    this.pump();
    return this.requested;
  },
  idle: function () {
    return !this.running && this.synced >= this.requested;
  },
  pump: function () {
    var self = this;
    if (self.running || self.problem || self.synced >= self.requested) return;
    var target = self.requested;
    self.running = true;
    FS.syncfs(false, function (error) {
      self.running = false;
      if (error) {
        if (!self.failing) err("settings: the browser's storage refused the save (" + error + "); it is tried again");
        self.failing = true;
        setTimeout(function () { self.pump(); }, 1000);
        return;
      }
      if (self.failing) err("settings: saving to the browser's storage works again");
      self.failing = false;
      self.synced = target;
      self.pump();
    });
  },
  mount: function (done) {
    var self = this;
    FS.mkdir("/save");
    try {
      FS.mount(IDBFS, {}, "/save");
    } catch (e) {
      self.problem = "IndexedDB: " + e;
      return done();
    }
    FS.syncfs(true, function (error) {
      if (error) self.problem = "IndexedDB: " + error;
      done();
    });
  },
};

// Two tabs on one game would each write over the other's progress: a second tab says the
// game is open elsewhere and starts only once the first has closed.
Module.zephlumeOneTab = function (start) {
  if (!navigator.locks) return start();
  navigator.locks.request("zephlume-game", { ifAvailable: true }, function (lock) {
    if (lock) {
      start();
      return new Promise(function () {});  // held while this page lives
    }
    Module.zephlumeNotice(true);
    return navigator.locks.request("zephlume-game", function () {
      Module.zephlumeNotice(false);
      start();
      return new Promise(function () {});
    });
  });
};

Module.preRun = Module.preRun || [];
Module.preRun.push(function () {
  addRunDependency("zephlume-save");
  Module.zephlumeOneTab(function () {
    Module.zephlumeStorage.mount(function () { removeRunDependency("zephlume-save"); });
  });
});
