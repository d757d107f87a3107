# The compositor's units that take long alone (paths below compositor/) weigh
# more in the library's unity groups (cmake/UnityGroups.cmake): 2 is about
# twice an ordinary unit, 4 is compiled alone, so that no group becomes a slow
# unit of its own.
set(kBrivelCoreUnitWeights
  src/config/fields/input_table.cpp 4 src/config/fields/output_table.cpp 4
  src/config/fields/layout_table.cpp 4 src/config/fields/animation_table.cpp 4
  src/server/server_effects.cpp 4 src/overview/overview_shortcuts.cpp 4
  src/view/view_lifecycle.cpp 4 src/eis/input_capture_permissions.cpp 4
  src/config/config_store.cpp 4 src/ipc/ipc_action_request.cpp 4 src/server/server.cpp 4
  src/config/config_commands.cpp 4 src/server/displaced_windows.cpp 4
  src/server/displaced_restore.cpp 4
  src/config/fields/window_rule_table.cpp 4 src/config/fields/keybinds_table.cpp 4
  src/ui/cheatsheet_layout.cpp 4 src/ui/cheatsheet.cpp 4
  # Its helper text() overloads one of another ipc unit.
  src/ipc/ipc_print_state.cpp 4
  src/ui/quit_confirm.cpp 2 src/server/server_ipc.cpp 2 src/ipc/ipc_color_query.cpp 2
  src/server/close_snapshot.cpp 2 src/ipc/ipc_effects_query.cpp 2
  src/ipc/ipc_config_replace.cpp 2 src/server/server_input.cpp 2 src/config/config_merge.cpp 2
  src/config/config_parse.cpp 2 src/config/fields/appearance_table.cpp 2
  src/config/fields/hot_corners_table.cpp 2 src/config/fields/security_context_rule_table.cpp 2
  src/ipc/ipc_output_queries.cpp 2 src/server/image_capture.cpp 2 src/input/keyboard.cpp 2
  src/config/config_schema.cpp 4 src/overview/overview_cards.cpp 2
  src/ipc/ipc_window_queries.cpp 2 src/ipc/ipc_json.cpp 2 src/server/server_keybinds.cpp 2
  src/ipc/ipc_client.cpp 2 src/config/fields/pointer_fields.cpp 2
  src/server/server_drm_lease.cpp 2 src/view/view_opening_rules.cpp 2
  src/keybinds/action_string.cpp 2 src/output/drm_exclusion.cpp 2
  src/server/server_input_capture.cpp 2 src/server/server_config.cpp 2 src/output/output.cpp 2
  # Groups of these stayed over 15 s: two at a time.
  src/config/fields/general_table.cpp 2 src/config/fields/layer_rule_table.cpp 2
  src/config/fields/leaf_fields.cpp 2
  src/config/config_change.cpp 2 src/config/config_fields.cpp 2
  src/config/effect_references.cpp 2 src/config/registry.cpp 2
  src/effects/effect_selection.cpp 2 src/effects/effect_tables.cpp 2 src/effects/effects_table.cpp 2
  src/effects/output_effects.cpp 2
  src/app/logger.cpp 2 src/app/session_environment.cpp 2 src/app/text_format.cpp 2
  src/app/text_width.cpp 2)
