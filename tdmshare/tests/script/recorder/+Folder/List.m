classdef List < handle
  properties
    items = {};
  end
  methods
    function insert(obj, item)
      obj.items{end+1} = item;
    end
  end
end
