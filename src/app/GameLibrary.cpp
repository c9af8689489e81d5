namespace game {}  // keeps the game library non-empty while subsystems grow
