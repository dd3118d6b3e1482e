errordlg('It''s wrong', 'Title'); hilite_system('top/Add'); e = lasterr; z = -2^2 + 1e3 - inf * nan
